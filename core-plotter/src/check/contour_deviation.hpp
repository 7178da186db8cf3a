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

// The same, for a caller that only needs to know whether the deviation is below
// `stop_at`: a result below `stop_at` is the exact deviation; any other result
// is at least `stop_at` and may stop short of the exact value.
double contour_deviation_until(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b,
                               double stop_at);

}  // namespace zeft::plotter
