#pragma once
// The pole of inaccessibility: the largest circle inside an outline that
// overlaps none of the given circles, found by a breadth-first search over a
// grid of square cells, 10 levels deep.
#include <expected>
#include <span>
#include <string>

#include "entities/work_limit.hpp"
#include "geometry/primitives.hpp"

namespace colvane {

struct SimplePolygon;

inline constexpr unsigned pole_search_levels = 10;

// Fails with "no pole found with 10 levels of recursion. Please check the
// input shape: {}" when no cell centre lies inside. Each cell is measured
// through an EdgeIndex (the same values as a pass over every edge). With a
// limit, it is polled as the search goes (WorkLimit::check throws).
std::expected<Circle, std::string> pole_of_inaccessibility(const SimplePolygon& shape, std::span<const Circle> poles,
                                                           const WorkLimit* limit = nullptr);

}  // namespace colvane
