#pragma once
// The collision tracker: how badly a layout overlaps. It holds one smooth,
// always positive overlap value per overlapping pair of placed copies and per
// copy leaving the container, each with a weight that the overlap separator
// raises for overlaps that persist. The separator's loss is the plain sum of
// the overlaps; its guide is the weighted sum.
//
// Copies get indices 0..n-1 in slot order when the tracker is built; a copy
// that moves keeps its index under its new key, so its weights survive the
// move. Pair entries form a triangular matrix of n(n+1)/2 entries (diagonal
// included, always 0); the pair i <= j is at j + i*n - i(i+1)/2. The matrix
// is allocated once; recomputing a copy touches its row, its column, its
// container entry and the tracker's collector only.
#include <cstddef>
#include <span>
#include <vector>

#include "collision_detection/cd_engine.hpp"
#include "collision_detection/collector.hpp"
#include "entities/layout.hpp"
#include "quantify/key_index_map.hpp"
#include "quantify/overlap_entry.hpp"

namespace pelorin {

class CollisionTracker {
 public:
  // Indexes the layout's copies in slot order and recomputes each.
  explicit CollisionTracker(const colvane::Layout& layout);

  // The overlaps of one copy, from scratch.
  void recompute(const colvane::Layout& layout, colvane::PlacedItemKey key);
  // The copy under `old_key` was moved and is now `new_key`: it keeps its
  // index (and weights); its overlaps are recomputed.
  void register_item_move(const colvane::Layout& layout, colvane::PlacedItemKey old_key,
                          colvane::PlacedItemKey new_key);

  // Unweighted sum of the copy's pair overlaps (its row) plus its container overlap.
  float overlap(colvane::PlacedItemKey key) const;
  // Container entries first, then pair entries in index order.
  float total_overlap() const noexcept;
  float total_weighted_overlap() const noexcept;

  std::size_t size() const noexcept { return n_; }
  std::size_t index_of(colvane::PlacedItemKey key) const { return index_of_.at(key); }
  static std::size_t pair_index(std::size_t i, std::size_t j, std::size_t n) noexcept {
    return j + i * n - i * (i + 1) / 2;
  }
  const OverlapEntry& pair_entry(std::size_t i, std::size_t j) const noexcept {
    return i <= j ? pairs_[pair_index(i, j, n_)] : pairs_[pair_index(j, i, n_)];
  }
  OverlapEntry& pair_entry(std::size_t i, std::size_t j) noexcept {
    return i <= j ? pairs_[pair_index(i, j, n_)] : pairs_[pair_index(j, i, n_)];
  }
  const OverlapEntry& container_entry(std::size_t i) const noexcept { return containers_[i]; }

  float pair_weight(colvane::PlacedItemKey a, colvane::PlacedItemKey b) const {
    return pair_entry(index_of_.at(a), index_of_.at(b)).weight;
  }
  float container_weight(colvane::PlacedItemKey a) const { return containers_[index_of_.at(a)].weight; }

  // All entries, for the separator's weight update.
  std::span<OverlapEntry> pair_entries() noexcept { return pairs_; }
  std::span<OverlapEntry> container_entries() noexcept { return containers_; }
  std::span<const OverlapEntry> pair_entries() const noexcept { return pairs_; }
  std::span<const OverlapEntry> container_entries() const noexcept { return containers_; }

 private:
  std::size_t n_ = 0;
  KeyIndexMap index_of_;
  std::vector<OverlapEntry> pairs_;
  std::vector<OverlapEntry> containers_;
  colvane::HazardCollector collector_;
};

}  // namespace pelorin
