#pragma once
// A point in the machine's own axes, in whole plotter units.

#include <cstdint>

namespace zeft::plotter {

// Axis index: 0 is X, 1 is Y.
using Axis = int;

struct PlotterPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;

  std::int64_t operator[](Axis axis) const { return axis == 0 ? x : y; }
  std::int64_t& operator[](Axis axis) { return axis == 0 ? x : y; }
  bool operator==(const PlotterPoint&) const = default;
};

}  // namespace zeft::plotter
