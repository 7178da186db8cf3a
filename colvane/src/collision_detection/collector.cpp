/*
 * Looks up collected hazards by entity instead of key, by scanning the whole map with operator==.
 */
#include "collision_detection/collector.hpp"

#include <optional>

#include "geometry/broken_invariant.hpp"

namespace colvane {

bool HazardCollector::contains_entity(const HazardEntity& e) const {
  bool found = false;
  map_.for_each([&](HazardKey, const HazardEntity& v) { found = found || v == e; });
  return found;
}

HazardKey HazardCollector::key_of(const HazardEntity& e) const {
  std::optional<HazardKey> key;
  map_.for_each([&](HazardKey k, const HazardEntity& v) {
    // When equal entities sit under several keys, the first in slot order wins.
    if (!key && v == e) key = k;
  });
  if (!key) throw BrokenInvariant("HazardEntity not found in collector");
  return *key;
}

// A missing entity throws in key_of before the map is touched.
void HazardCollector::remove_by_entity(const HazardEntity& e) { map_.remove(key_of(e)); }

}  // namespace colvane
