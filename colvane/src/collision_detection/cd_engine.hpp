#pragma once
// The collision-detection engine: a hazard quadtree plus the map of the
// registered hazards, answering whether a transformed outline collides with
// anything, whether its fail-fast surrogate already does, and with which
// hazards it collides.
//
// One thread owns an engine at a time; workers each hold their own copy
// (copying copies nodes and records and shares the shapes). Queries take the
// engine by const reference and allocate nothing (a collector may grow).
#include <cstdint>
#include <optional>
#include <vector>

#include "collision_detection/collector.hpp"
#include "collision_detection/quadtree.hpp"
#include "geometry/sp_surrogate.hpp"
#include "geometry/transformation.hpp"

namespace colvane {

struct CDEConfig {
  std::uint8_t quadtree_depth = 4;  // levels of the tree below the root
  std::uint8_t cd_threshold = 16;   // partial edges a node must exceed before collecting queries descend
  SPSurrogateConfig item_surrogate_config = standard_sp_surrogate_config;

  friend bool operator==(const CDEConfig&, const CDEConfig&) noexcept = default;
};

class CDEngine {
 public:
  // The root is the square about `bbox` (the container's bounding box). The
  // static hazards are registered in the given order; one of them must be the
  // Exterior ("No exterior hazard registered in the CDE").
  static CDEngine create(const Rect& bbox, std::vector<Hazard> static_hazards, const CDEConfig& config);

  HazardKey register_hazard(Hazard hazard);
  // "Cannot deregister hazard that is not registered" when absent or stale.
  void deregister_hazard(const HazardEntity& entity);
  void deregister_hazard_by_key(HazardKey key);
  // The key of the occupied dynamic hazard of a placed copy.
  std::optional<HazardKey> hazard_index_of(PlacedItemKey pk) const;

  // Exact test of a transformed outline against every hazard.
  bool detect_poly_collision(const SimplePolygon& shape) const;
  // Fail-fast test with the first poles (and piers) of an item's surrogate,
  // transformed on the fly. True is a certain collision; false says nothing.
  bool detect_surrogate_collision(const SPSurrogate& surrogate, const Transformation& t) const;
  // Adds every hazard the outline collides with to the collector.
  template <QTCollector C>
  void collect_poly_collisions(const SimplePolygon& shape, C& collector) const;

  // Copies (sharing the shapes) of every occupied dynamic hazard, in slot order.
  std::vector<Hazard> active_dynamic_hazards() const;

  const QTNode& quadtree() const noexcept { return root_; }
  const HazardMap& hazards() const noexcept { return hazards_; }
  HazardKey exterior_key() const noexcept { return exterior_key_; }
  const CDEConfig& config() const noexcept { return config_; }
  // The containment test for a Partial record met by a query.
  bool record_contains_or_is_contained(const SimplePolygon& shape, const QTHazard& record) const;

  // Registrations and deregistrations since construction (for tests that
  // check how much work a change did). Copies carry the counts along.
  std::uint64_t registrations() const noexcept { return registrations_; }
  std::uint64_t deregistrations() const noexcept { return deregistrations_; }

 private:
  CDEngine(QTNode root, CDEConfig config) : root_(std::move(root)), config_(config) {}
  void remove_from_tree(HazardKey key);

  QTNode root_;
  HazardMap hazards_;
  HazardKey exterior_key_{};
  CDEConfig config_;
  std::uint64_t registrations_ = 0;
  std::uint64_t deregistrations_ = 0;
};

template <QTCollector C>
void CDEngine::collect_poly_collisions(const SimplePolygon& shape, C& collector) const {
  if (!rect_contains_rect(root_.rect, shape.bbox)) {
    if (!collector.contains(exterior_key_)) collector.insert(exterior_key_, hazards_.at(exterior_key_).entity);
  }
  const QTNode& node = get_containing_node(root_, shape.bbox);
  for (std::size_t i = 0; i < shape.n_points(); ++i) collect_edge_collisions(node, shape.edge(i), collector);
  for (const QTHazard& r : node.hazards.records()) {
    if (r.presence != QTHazPresence::Partial || collector.contains(r.key)) continue;
    if (record_contains_or_is_contained(shape, r)) collector.insert(r.key, r.entity);
  }
}

}  // namespace colvane
