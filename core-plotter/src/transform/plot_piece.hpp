#pragma once
// One copy of one contour in plotter units: the unit every later stage of the
// compiler orders, groups, segments and fits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Invariant: at least 2 points, no two consecutive points equal, and a closed
// piece never repeats its first point at its end (the cut list closes it).
struct PlotPiece {
  std::string id;      // the contour's id
  std::string key;     // the contour's part, or its id when the part is empty
  std::string colour;  // the contour's colour
  std::vector<PlotterPoint> points;
  std::optional<std::size_t> contour;  // index in the job's contours; absent for the weed border
  std::uint32_t copy = 0;              // 0-based
  bool closed = false;
  bool reversed = false;  // set by the cut order when it reverses the piece

  bool operator==(const PlotPiece&) const = default;
};

}  // namespace zeft::plotter
