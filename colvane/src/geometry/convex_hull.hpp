#pragma once
// Convex hull by monotone chain: points sorted by x alone (stable), collinear
// points dropped, counter-clockwise.
#include <span>
#include <vector>

#include "geometry/primitives.hpp"

namespace colvane {

std::vector<Point> convex_hull(std::span<const Point> points);
// ½ Σ (x_i − x_{i+1})(y_i + y_{i+1}) over the hull points in order.
float hull_area(std::span<const Point> hull) noexcept;

}  // namespace colvane
