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
  collector_->set_ignored(moving_hazard);
}

bool SeparationEvaluator::score_new_entries() {
  const SeparationCollector& c = *collector_;
  for (; n_scored_ < c.len(); ++n_scored_) {
    const SeparationCollector::Entry& e = c[n_scored_];
    switch (e.entity.kind) {
      case colvane::HazardEntity::Kind::Exterior:
        loss_ += container_overlap_proxy(*buffer_, *container_shape_) * tracker_->container_weight(moving_);
        break;
      case colvane::HazardEntity::Kind::PlacedItem:
        // A total above the bound is never returned, so its pole pairs are
        // summed only as far as needed to tell.
        loss_ = add_pair_overlap_proxy(loss_, tracker_->pair_weight(moving_, e.entity.pk), bound_, *buffer_,
                                       *cde_->hazards().at(e.key).shape);
        break;
      default:
        colvane::broken_invariant("unsupported hazard entity: {}", colvane::debug_text(e.entity));
    }
  }
  return loss_ > bound_;
}

SampleEval SeparationEvaluator::evaluate(const colvane::DTransformation& d, const SampleEval& bound) {
  ++n_evals_;
  collector_->clear();
  n_scored_ = 0;
  loss_ = 0.0f;
  switch (bound.kind) {
    case SampleEval::Kind::Clear: bound_ = 0.0f; break;
    case SampleEval::Kind::Collision: bound_ = bound.value; break;
    case SampleEval::Kind::Invalid: bound_ = std::numeric_limits<float>::infinity(); break;
  }

  if (!shape_->surrogate || !buffer_->surrogate) throw colvane::BrokenInvariant("surrogate not generated");
  colvane::transform_shape_into(*buffer_, *shape_, colvane::transformation_from_d(d));
  const colvane::SimplePolygon& s = *buffer_;
  const colvane::QTNode& root = cde_->quadtree();

  bool exceeded = false;
  if (!colvane::rect_contains_rect(root.rect, s.bbox)) {
    const colvane::HazardKey ext = cde_->exterior_key();
    collector_->insert(ext, cde_->hazards().at(ext).entity);
    exceeded = update_loss();
  }

  // Poles until they cover half the outline's area.
  if (!exceeded) {
    const float half_cover = s.area / 6.2831855f;
    float radii2 = 0.0f;
    for (const colvane::Circle& pole : s.surrogate->poles) {
      colvane::collect_pole_collisions(root, pole, *collector_);
      if ((exceeded = update_loss())) break;
      radii2 += pole.radius * pole.radius;
      if (radii2 > half_cover) break;
    }
  }

  if (exceeded) return SampleEval::invalid();

  // Edges from the containing node, spread out first.
  const colvane::QTNode& node = colvane::get_containing_node(root, s.bbox);
  const std::size_t n = s.n_points();
  const unsigned bits = bit_width_of(n);
  const std::size_t end = std::size_t{1} << bits;
  for (std::size_t c = 0; c < end; ++c) {
    const std::size_t i = bit_reversed(c, bits);
    if (i >= n) continue;
    colvane::collect_edge_collisions(node, s.edge(i), *collector_);
    if ((exceeded = update_loss())) break;
  }

  // Containment of what the edges did not meet.
  if (!exceeded) {
    for (const colvane::QTHazard& r : node.hazards.records()) {
      if (r.presence != colvane::QTHazPresence::Partial || collector_->contains(r.key)) continue;
      if (cde_->record_contains_or_is_contained(s, r)) {
        collector_->insert(r.key, r.entity);
        if ((exceeded = update_loss())) break;
      }
    }
  }

  if (loss_ > bound_) return SampleEval::invalid();
  if (collector_->len() > 0) return SampleEval::collision(loss_);
  return SampleEval::clear(0.0f);
}

}  // namespace pelorin
