/*
 * Scores a candidate for the moving copy by running the exterior, pole, edge and containment steps
 * into one running loss, and stops once that passes the limit. A newly met hazard goes through
 * Scoring, which records it in the collector and has score add its weighted share to tally_;
 * settle then brings the loss up to date. Collector, buffer and tally hold the state of one
 * evaluation and are overwritten by the next.
 */
#include "eval/separation_evaluator.hpp"

#include <bit>
#include <limits>

#include "geometry/broken_invariant.hpp"
#include "quantify/overlap_proxy.hpp"

namespace pelorin {

unsigned bit_width_of(std::size_t n) noexcept { return static_cast<unsigned>(std::bit_width(n)); }

SeparationEvaluator::SeparationEvaluator(const colvane::CDEngine& cde, const CollisionTracker& tracker,
                                         const colvane::SimplePolygon& item_shape, colvane::SimplePolygon& buffer,
                                         colvane::PlacedItemKey moving, colvane::HazardKey moving_hazard,
                                         SeparationCollector& collector)
    : cde_(&cde),
      tracker_(&tracker),
      shape_(&item_shape),
      buffer_(&buffer),
      moving_(moving),
      container_shape_(cde.hazards().at(cde.exterior_key()).shape.get()),
      collector_(&collector) {
  collector_->reserve(cde.hazards().slot_count());
  // The ignored key lives in the collector, so a second evaluator built on the same collector
  // replaces it for the first.
  collector_->set_ignored(moving_hazard);
}

void SeparationEvaluator::score(colvane::HazardKey key, const colvane::HazardEntity& entity) {
  switch (entity.kind) {
    case colvane::HazardEntity::Kind::Exterior:
      tally_.add_share(container_overlap_proxy(*buffer_, *container_shape_) * tracker_->container_weight(moving_));
      break;
    case colvane::HazardEntity::Kind::PlacedItem:
      tally_.add_pair(*cde_->hazards().at(key).shape, tracker_->pair_weight(moving_, entity.pk));
      break;
    default:
      colvane::broken_invariant("unsupported hazard entity: {}", colvane::debug_text(entity));
  }
}

SampleEval SeparationEvaluator::evaluate(const colvane::DTransformation& d, const SampleEval& bound) {
  ++n_evals_;
  collector_->clear();
  float limit = 0.0f;
  switch (bound.kind) {
    // The bound's own value is not read: even a Clear of 5 gives limit 0, because a collision
    // ranks behind every Clear.
    case SampleEval::Kind::Clear: limit = 0.0f; break;
    case SampleEval::Kind::Collision: limit = bound.value; break;
    case SampleEval::Kind::Invalid: limit = std::numeric_limits<float>::infinity(); break;
  }

  if (!shape_->surrogate || !buffer_->surrogate) throw colvane::BrokenInvariant("surrogate not generated");
  colvane::transform_shape_into(*buffer_, *shape_, colvane::transformation_from_d(d));
  const colvane::SimplePolygon& s = *buffer_;
  const colvane::QTNode& root = cde_->quadtree();
  tally_.start(limit, s);
  Scoring scoring{this};

  bool exceeded = false;
  if (!colvane::rect_contains_rect(root.rect, s.bbox)) {
    const colvane::HazardKey ext = cde_->exterior_key();
    scoring.insert(ext, cde_->hazards().at(ext).entity);
    exceeded = tally_.settle();
  }

  // Poles until they cover half the outline's area.
  if (!exceeded) {
    // Discs cover pi times the sum of their squared radii, so half the area is reached at area /
    // (2 pi). A 2 × 2 square needs about 0.64, which one pole of radius 1 already passes.
    const float half_cover = s.area / 6.2831855f;
    float radii2 = 0.0f;
    for (const colvane::Circle& pole : s.surrogate->poles) {
      colvane::collect_pole_collisions(root, pole, scoring);
      if ((exceeded = tally_.settle())) break;
      radii2 += pole.radius * pole.radius;
      if (radii2 > half_cover) break;
    }
  }

  if (exceeded) return SampleEval::invalid();

  // Edges from the containing node, spread out first.
  const colvane::QTNode& node = colvane::get_containing_node(root, s.bbox);
  const std::size_t n = s.n_points();
  const unsigned bits = bit_width_of(n);
  // A full power of two makes the reversal visit each index below end once. With n = 5, end is 8
  // and the order 0, 4, 2, 6, 1, 5, 3, 7 loses 6, 5 and 7.
  const std::size_t end = std::size_t{1} << bits;
  for (std::size_t c = 0; c < end; ++c) {
    const std::size_t i = bit_reversed(c, bits);
    if (i >= n) continue;
    colvane::collect_edge_collisions(node, s.edge(i), scoring);
    if ((exceeded = tally_.settle())) break;
  }

  // Containment of what the edges did not meet.
  if (!exceeded) {
    for (const colvane::QTHazard& r : node.hazards.records()) {
      // contains skips both the hazards already scored, which would otherwise count twice, and the
      // moving copy itself.
      if (r.presence != colvane::QTHazPresence::Partial || collector_->contains(r.key)) continue;
      if (cde_->record_contains_or_is_contained(s, r)) {
        scoring.insert(r.key, r.entity);
        if ((exceeded = tally_.settle())) break;
      }
    }
  }

  if (exceeded) return SampleEval::invalid();
  // The collector decides, not the total, so a hazard that was met counts as a collision even if
  // its loss is 0.
  if (collector_->len() > 0) return SampleEval::collision(tally_.total());
  return SampleEval::clear(0.0f);
}

}  // namespace pelorin
