#pragma once
// A map from placed-copy keys to dense indices, stored by the key's slot
// index with the key's version (a secondary map). A lookup with a stale key
// is a BrokenInvariant.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision_detection/hazard.hpp"
#include "geometry/broken_invariant.hpp"

namespace pelorin {

class KeyIndexMap {
 public:
  void reserve(std::size_t slot_count) {
    if (entries_.size() < slot_count) entries_.resize(slot_count);
  }

  void insert(colvane::PlacedItemKey k, std::size_t index) {
    if (k.index >= entries_.size()) entries_.resize(static_cast<std::size_t>(k.index) + 1);
    entries_[k.index] = Entry{k.version, true, index};
  }
  bool contains(colvane::PlacedItemKey k) const noexcept {
    return k.index < entries_.size() && entries_[k.index].occupied && entries_[k.index].version == k.version;
  }
  std::size_t at(colvane::PlacedItemKey k) const {
    if (!contains(k)) {
      colvane::broken_invariant("stale secondary map key: index {}, version {}", k.index, k.version);
    }
    return entries_[k.index].index;
  }
  // Removes a live key and hands back its index.
  std::size_t remove(colvane::PlacedItemKey k) {
    const std::size_t i = at(k);
    entries_[k.index].occupied = false;
    return i;
  }

 private:
  struct Entry {
    std::uint32_t version = 0;
    bool occupied = false;
    std::size_t index = 0;
  };
  std::vector<Entry> entries_;
};

}  // namespace pelorin
