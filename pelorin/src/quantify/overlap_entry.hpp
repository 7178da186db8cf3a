#pragma once
// One overlap value of the collision tracker with its weight.
#include <algorithm>
#include <span>

namespace pelorin {

struct OverlapEntry {
  float overlap = 0.0f;
  float weight = 1.0f;

  friend bool operator==(const OverlapEntry&, const OverlapEntry&) noexcept = default;
};

// The separator's weight update over all entries: with o_max the largest
// overlap, every pair entry and then every container entry gets
//   w := max(1, w * m),  m = 0.95 when o = 0, else 1.2 + 0.79999995 * o / o_max
// (0.79999995 is 2.0 - 1.2 in single precision: the largest overlap about
// doubles its weight; an overlap that went away decays by 5 % per update, never
// below 1). Allocates nothing.
inline void update_weights(std::span<OverlapEntry> pairs, std::span<OverlapEntry> containers) noexcept {
  float o_max = 0.0f;
  for (const OverlapEntry& e : pairs) o_max = std::max(o_max, e.overlap);
  for (const OverlapEntry& e : containers) o_max = std::max(o_max, e.overlap);
  auto update = [o_max](OverlapEntry& e) {
    const float m = e.overlap == 0.0f ? 0.95f : 1.2f + 0.79999995f * e.overlap / o_max;
    e.weight = std::max(1.0f, e.weight * m);
  };
  for (OverlapEntry& e : pairs) update(e);
  for (OverlapEntry& e : containers) update(e);
}

}  // namespace pelorin
