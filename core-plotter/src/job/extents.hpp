#pragma once
// The size of the drawing as the editor measured it; the compiler holds the
// contours to it so that a unit mix-up between documents is caught before cutting.

namespace zeft::plotter {

struct Extents {
  double width_in = 0;
  double height_in = 0;

  bool operator==(const Extents&) const = default;
};

}  // namespace zeft::plotter
