#pragma once
// The piece of film a job is cut on, in inches of the drawing.

namespace zeft::plotter {

struct Blank {
  double width_in = 0;   // length along the roll
  double height_in = 0;  // width across the roll
  double at_y_in = 0;    // across position of the top edge (the edge with the smaller y)

  bool operator==(const Blank&) const = default;
};

}  // namespace zeft::plotter
