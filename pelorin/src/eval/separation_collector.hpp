#pragma once
// The separation evaluator's own collector: the hazards a candidate collides
// with, in the order they were met, with the moving copy's own hazard always
// reported as present (so the queries skip it). Cleared in place for every
// evaluation; it allocates only while growing to the engine's slot count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision_detection/hazard.hpp"

namespace pelorin {

class SeparationCollector {
 public:
  struct Entry {
    colvane::HazardKey key;
    colvane::HazardEntity entity;
  };

  // Reserves room for hazards with slot indices below `slot_count`.
  void reserve(std::size_t slot_count);
  void set_ignored(colvane::HazardKey key) noexcept { ignored_ = key; }
  colvane::HazardKey ignored() const noexcept { return ignored_; }

  bool contains(colvane::HazardKey k) const noexcept {
    if (k == ignored_) return true;
    return k.index < marks_.size() && marks_[k.index].generation == generation_ &&
           marks_[k.index].version == k.version;
  }
  void insert(colvane::HazardKey k, const colvane::HazardEntity& e);
  void clear() noexcept;

  std::size_t len() const noexcept { return entries_.size(); }
  const Entry& operator[](std::size_t i) const noexcept { return entries_[i]; }

 private:
  struct Mark {
    std::uint64_t generation = 0;
    std::uint32_t version = 0;
  };
  std::vector<Mark> marks_;
  std::vector<Entry> entries_;
  std::uint64_t generation_ = 1;
  colvane::HazardKey ignored_{};
};

}  // namespace pelorin
