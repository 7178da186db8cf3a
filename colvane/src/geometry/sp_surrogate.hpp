#pragma once
// The fail-fast surrogate of an item's collision outline: a few inscribed
// circles (poles), optional inner segments (piers) and the convex hull. A
// candidate placement is tested first with the first poles; a hit there is a
// certain collision because every pole lies inside the outline.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "entities/work_limit.hpp"
#include "geometry/primitives.hpp"

namespace colvane {

struct SimplePolygon;

struct PoleLimit {
  std::size_t max_poles = 0;  // pole count at which generation stops...
  float coverage = 0.0f;      // ...once the poles cover strictly more than this share of the area

  friend bool operator==(const PoleLimit&, const PoleLimit&) noexcept = default;
};

struct SPSurrogateConfig {
  std::array<PoleLimit, 3> pole_limits{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}};
  std::size_t fail_fast_pole_count = 1;  // poles the fail-fast tests use
  std::size_t fail_fast_pier_count = 0;  // piers generated and tested

  // All three limits and both counts equal (floats exactly).
  friend bool operator==(const SPSurrogateConfig&, const SPSurrogateConfig&) noexcept = default;
};

// The values every instance of this system uses.
inline constexpr SPSurrogateConfig standard_sp_surrogate_config{};

struct SPSurrogate {
  std::vector<Circle> poles;  // the first one is the polygon's pole
  std::vector<Edge> piers;    // never generated in this system: always empty
  std::vector<std::size_t> hull_indices;  // convex hull, counter-clockwise, into the polygon's points
  SPSurrogateConfig config;
  float hull_area = 0.0f;
  float root_hull_area = 0.0f;  // sqrt(hull_area), for the overlap measures

  // The poles and piers the fail-fast tests read.
  std::size_t ff_pole_count() const noexcept { return std::min(config.fail_fast_pole_count, poles.size()); }
  std::size_t ff_pier_count() const noexcept { return std::min(config.fail_fast_pier_count, piers.size()); }
};

// Gives `shape` its surrogate (before the shape is shared). Does nothing when
// it already has one generated with an equal configuration. Fails with the
// pole search's text; more than 1000 poles or an empty hull are broken
// invariants. A limit is polled by every pole search.
std::expected<void, std::string> generate_surrogate(SimplePolygon& shape, const SPSurrogateConfig& config,
                                                    const WorkLimit* limit = nullptr);

}  // namespace colvane
