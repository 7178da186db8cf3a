#pragma once
// The candidate points of one part, in the order they are tried: the grid
// points (i s, j s), i = 0 ... nx, j = 0 ... ny, merged with the points beside
// the items already placed, by x, then y, a grid point first at equal keys,
// each point within 0.000001 of the one kept before it (in x and y) left out.
// The grid is walked, never listed, so no size of blank can exhaust memory.
#include <cstdint>
#include <vector>

#include "records/records.hpp"

namespace zeft::nesting {

class CandidateWalk {
 public:
  // `beside` must be sorted by x, then y (stably), finite and not negative.
  CandidateWalk(float step, std::int64_t nx, std::int64_t ny, const std::vector<Point2>& beside)
      : step_(step), nx_(nx), ny_(ny), beside_(beside) {}

  // The next point and whether it is a grid point; false when the points run out.
  bool next(Point2& out, bool& on_grid);
  // Leaves out the rest of the current grid column (its later points lie
  // further along y); the points beside items are still walked.
  void skip_grid_column() { j_ = ny_ + 1; }

 private:
  bool grid_left() {
    if (j_ > ny_) {
      ++i_;
      j_ = 0;
    }
    return i_ <= nx_;
  }

  float step_;
  std::int64_t nx_;
  std::int64_t ny_;
  const std::vector<Point2>& beside_;
  std::int64_t i_ = 0;
  std::int64_t j_ = 0;
  std::size_t e_ = 0;
  bool have_last_ = false;
  Point2 last_{};
};

// floor(extent / step), at least 0 and at most 2^31 - 1, clamped in floating
// point before it becomes an integer.
std::int64_t grid_count(float extent, float step);

}  // namespace zeft::nesting
