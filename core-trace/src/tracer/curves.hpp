#pragma once
// Turning a walked loop into closed curves: corners are found and kept sharp,
// the rest is smoothed, short stretches between corners become straight lines
// and longer ones are fitted with cubic curves.
#include <vector>

#include "tracer/boundary.hpp"

namespace zeft::trace {

struct Point {
  double x = 0;
  double y = 0;
};

// One piece of a closed curve, from the end of the piece before it.
struct Segment {
  enum class Kind {
    line,   // straight to `end`
    cubic,  // cubic curve with the control points `c1`, `c2`, to `end`
  };
  Kind kind = Kind::line;
  Point c1, c2, end;
};

// A closed curve: it starts at `start` and its last segment ends there.
struct Curve {
  Point start;
  std::vector<Segment> segments;
};

struct CurveSettings {
  // A point where the boundary turns by more than this is a corner (degrees).
  double corner_degrees = 60;
  // Passes that average every point but the corners with its neighbours.
  int max_smoothing_passes = 10;
  // A stretch between corners shorter than this becomes a straight line (pixels).
  double min_curve_length = 4;
  // Neighbouring curves whose tangents differ by less than this are joined
  // smoothly (degrees).
  double splice_degrees = 45;
  // How far a fitted curve may pass from the smoothed points (pixels).
  double fit_tolerance = 0.5;
};

// The indices of the loop's corners, in loop order. The turn at a vertex is
// measured between the chords to the vertices a few steps before and after
// it; of the vertices where the walk turns by more than the threshold, those
// with no sharper neighbour within two steps are corners.
std::vector<std::size_t> find_corners(const Loop& loop, const CurveSettings& settings);

// The curve of one loop. It starts at the loop's first corner, or at its
// first vertex when it has none; corners are never moved.
Curve fit_loop(const Loop& loop, const CurveSettings& settings = {});

}  // namespace zeft::trace
