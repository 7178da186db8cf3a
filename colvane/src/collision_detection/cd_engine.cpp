/*
 * Keeps two views of the same hazards in step: a map that owns them and a quadtree whose records
 * refer to them by key. Each change goes through register_hazard or remove_from_tree, which update
 * both. Queries look for crossings in the tree first and go back to the map for a full shape only
 * when containment has to be decided.
 */
#include "collision_detection/cd_engine.hpp"

#include "geometry/broken_invariant.hpp"

namespace colvane {

CDEngine CDEngine::create(const Rect& bbox, std::vector<Hazard> static_hazards, const CDEConfig& config) {
  CDEngine engine(QTNode(square_around(bbox), config.quadtree_depth, config.cd_threshold), config);
  std::optional<HazardKey> exterior;
  for (Hazard& h : static_hazards) {
    // Read before the hazard is moved from on the next line.
    const bool is_exterior = h.entity.kind == HazardEntity::Kind::Exterior;
    const HazardKey key = engine.register_hazard(std::move(h));
    // The first exterior gives the key; a later one is registered like any other hazard.
    if (is_exterior && !exterior) exterior = key;
  }
  if (!exterior) throw BrokenInvariant("No exterior hazard registered in the CDE");
  engine.exterior_key_ = *exterior;
  return engine;
}

// The map comes first, since the tree's record is built from the stored hazard and its new key.
HazardKey CDEngine::register_hazard(Hazard hazard) {
  const HazardKey key = hazards_.insert(std::move(hazard));
  qt_add_hazard(root_, qt_hazard_from(hazards_.at(key), key), hazards_);
  ++registrations_;
  return key;
}

// The key must be live, which both callers establish before they get here.
void CDEngine::remove_from_tree(HazardKey key) {
  qt_remove_hazard(root_, key);
  hazards_.remove(key);  // drops the engine's share of the shape
  ++deregistrations_;
}

// Takes the first match of the walk and removes it only afterwards, so the map does not change
// while it is being visited.
void CDEngine::deregister_hazard(const HazardEntity& entity) {
  std::optional<HazardKey> found;
  hazards_.for_each([&](HazardKey k, const Hazard& h) {
    if (!found && h.entity == entity) found = k;
  });
  if (!found) throw BrokenInvariant("Cannot deregister hazard that is not registered");
  remove_from_tree(*found);
}

void CDEngine::deregister_hazard_by_key(HazardKey key) {
  if (!hazards_.contains(key)) throw BrokenInvariant("Cannot deregister hazard that is not registered");
  remove_from_tree(key);
}

std::optional<HazardKey> CDEngine::hazard_index_of(PlacedItemKey pk) const {
  std::optional<HazardKey> found;
  hazards_.for_each([&](HazardKey k, const Hazard& h) {
    if (!found && h.dynamic && h.entity.kind == HazardEntity::Kind::PlacedItem && h.entity.pk == pk) found = k;
  });
  return found;
}

bool CDEngine::record_contains_or_is_contained(const SimplePolygon& shape, const QTHazard& record) const {
  const Hazard& h = hazards_.at(record.key);
  return entire_hazard_collision(shape, *h.shape, record.entity.kind == HazardEntity::Kind::Exterior);
}

// Goes from cheap to costly: leaving the root square, then edges, then containment. The last step
// is needed because a shape lying wholly inside a hazard, or around one, crosses none of its
// edges.
bool CDEngine::detect_poly_collision(const SimplePolygon& shape) const {
  if (!rect_contains_rect(root_.rect, shape.bbox)) return true;
  const QTNode& node = get_containing_node(root_, shape.bbox);
  for (std::size_t i = 0; i < shape.n_points(); ++i) {
    if (edge_query(node, shape.edge(i))) return true;
  }
  for (const QTHazard& r : node.hazards.records()) {
    // An Entire hazard covers the whole node, and the node contains the shape, so an edge query
    // must already have hit it.
    if (r.presence == QTHazPresence::Entire) {
      throw BrokenInvariant("Entire hazards in the virtual root should have been caught by the edge intersection tests");
    }
    if (record_contains_or_is_contained(shape, r)) return true;
  }
  return false;
}

bool CDEngine::detect_surrogate_collision(const SPSurrogate& surrogate, const Transformation& t) const {
  const std::size_t n_poles = surrogate.ff_pole_count();
  for (std::size_t i = 0; i < n_poles; ++i) {
    const Circle& p = surrogate.poles[i];
    // Only the centre is transformed; keeping the radius relies on a transformation that preserves
    // lengths.
    if (circle_query(root_, Circle{transform_point(t, p.center), p.radius})) return true;
  }
  const std::size_t n_piers = surrogate.ff_pier_count();
  for (std::size_t i = 0; i < n_piers; ++i) {
    const Edge& e = surrogate.piers[i];
    if (edge_query(root_, Edge{transform_point(t, e.start), transform_point(t, e.end)})) return true;
  }
  return false;
}

std::vector<Hazard> CDEngine::active_dynamic_hazards() const {
  std::vector<Hazard> out;
  out.reserve(hazards_.size());
  hazards_.for_each([&](HazardKey, const Hazard& h) {
    if (h.dynamic) out.push_back(h);
  });
  return out;
}

}  // namespace colvane
