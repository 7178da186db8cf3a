#pragma once
// How far one polyline strays from another, comparing each point with the part of
// the other polyline at the same proportion of its length.

#include <vector>

#include "transform/plotter_point.hpp"

namespace zeft::plotter {

struct CumulativeLengths {
  std::vector<double> at;  // running length at each point, the first 0
  double total = 0;
};

CumulativeLengths cumulative_lengths(const std::vector<PlotterPoint>& polyline);

// The greatest distance, in plotter units, from a point of `a` to the segments of
// `b` within 512 segments of the one at the same running proportion; +infinity
// when either has fewer than 2 points or no length.
double contour_deviation(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b);

}  // namespace zeft::plotter
