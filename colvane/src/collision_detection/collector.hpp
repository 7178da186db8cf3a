#pragma once
// HazardCollector: the hazards a collecting query met, by HazardKey.
//
// Inserting an absent key adds and counts it; the same version rewrites the
// entity; a newer version replaces the entry without counting it again; an
// older version is ignored. clear() keeps the storage, so a collector reused
// across evaluations stops allocating once it has grown.
#include <cstddef>

#include "collision_detection/hazard.hpp"

namespace colvane {

class HazardCollector {
 public:
  using Map = SecondaryMap<HazardEntity, HazardKey>;

  bool contains(HazardKey k) const noexcept { return map_.contains(k); }
  void insert(HazardKey k, const HazardEntity& e) { map_.insert(k, e); }
  bool remove(HazardKey k) { return map_.remove(k); }
  void clear() noexcept { map_.clear(); }
  std::size_t len() const noexcept { return map_.size(); }
  bool is_empty() const noexcept { return map_.empty(); }

  bool contains_entity(const HazardEntity& e) const;
  // The key under which an entity was collected; a missing entity is a
  // BrokenInvariant ("HazardEntity not found in collector").
  HazardKey key_of(const HazardEntity& e) const;
  // Removes an entity that must be present.
  void remove_by_entity(const HazardEntity& e);

  // Visits the collected hazards in slot order: f(HazardKey, const HazardEntity&).
  template <class F>
  void for_each(F&& f) const {
    map_.for_each(std::forward<F>(f));
  }
  const Map& map() const noexcept { return map_; }

 private:
  Map map_;
};

}  // namespace colvane
