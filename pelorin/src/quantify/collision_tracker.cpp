/*
 * Turns the collision engine's hits into overlap values, kept in flat arrays by copy index.
 * recompute() is the one place that measures: the constructor runs it for each copy, and
 * register_item_move() runs it for a copy that got a new key. The sums only read what it stored,
 * so they describe the layout only if each move has been registered.
 */
#include "quantify/collision_tracker.hpp"

#include "geometry/broken_invariant.hpp"
#include "quantify/overlap_proxy.hpp"

namespace pelorin {

CollisionTracker::CollisionTracker(const colvane::Layout& layout) : n_(layout.placed_items.size()) {
  index_of_.reserve(layout.placed_items.slot_count());
  std::size_t next = 0;
  // The indices are all handed out before the first recompute(), which looks up the index of each
  // copy it hits.
  layout.placed_items.for_each([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) { index_of_.insert(k, next++); });
  pairs_.assign(n_ * (n_ + 1) / 2, OverlapEntry{});
  containers_.assign(n_, OverlapEntry{});
  layout.placed_items.for_each([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) { recompute(layout, k); });
}

void CollisionTracker::recompute(const colvane::Layout& layout, colvane::PlacedItemKey key) {
  const std::size_t i = index_of_.at(key);
  // Only overlaps are cleared, the weights stay. A pair has one shared entry, so this also wipes
  // what the other copy's recompute wrote there.
  for (std::size_t j = 0; j < n_; ++j) pair_entry(i, j).overlap = 0.0f;
  containers_[i].overlap = 0.0f;

  const colvane::PlacedItem& item = layout.placed_items.at(key);
  const colvane::CDEngine& cde = layout.cde;
  collector_.clear();
  cde.collect_poly_collisions(*item.shape, collector_);
  // The copy is itself a hazard in the engine, so without this it would be measured against
  // itself.
  collector_.remove_by_entity(colvane::HazardEntity::placed_item(item.item_id, item.d_transf, key));

  collector_.for_each([&](colvane::HazardKey hk, const colvane::HazardEntity& e) {
    float value = 0.0f;
    switch (e.kind) {
      case colvane::HazardEntity::Kind::PlacedItem: {
        const std::size_t j = index_of_.at(e.pk);
        value = pair_overlap_proxy(*item.shape, *cde.hazards().at(hk).shape);
        pair_entry(i, j).overlap = value;
        break;
      }
      case colvane::HazardEntity::Kind::Exterior:
        value = container_overlap_proxy(*item.shape, *cde.hazards().at(hk).shape);
        containers_[i].overlap = value;
        break;
      default:
        colvane::broken_invariant("unsupported hazard entity: {}", colvane::debug_text(e));
    }
    // Written as a negation so that NaN fails as well as zero and negative values.
    if (!(value > 0.0f)) throw colvane::BrokenInvariant("loss for a collision should be > 0.0");
  });
}

void CollisionTracker::register_item_move(const colvane::Layout& layout, colvane::PlacedItemKey old_key,
                                          colvane::PlacedItemKey new_key) {
  const std::size_t i = index_of_.remove(old_key);
  // The new key has to be in the index before recompute() looks it up.
  index_of_.insert(new_key, i);
  recompute(layout, new_key);
}

float CollisionTracker::overlap(colvane::PlacedItemKey key) const {
  const std::size_t i = index_of_.at(key);
  float sum = 0.0f;
  for (std::size_t j = 0; j < n_; ++j) sum += pair_entry(i, j).overlap;
  return sum + containers_[i].overlap;
}

float CollisionTracker::total_overlap() const noexcept {
  float sum = 0.0f;
  for (const OverlapEntry& e : containers_) sum += e.overlap;
  for (const OverlapEntry& e : pairs_) sum += e.overlap;
  return sum;
}

float CollisionTracker::total_weighted_overlap() const noexcept {
  float sum = 0.0f;
  for (const OverlapEntry& e : containers_) sum += e.overlap * e.weight;
  for (const OverlapEntry& e : pairs_) sum += e.overlap * e.weight;
  return sum;
}

}  // namespace pelorin
