#pragma once
// One cut path of a job, in inches of the drawing: x along the roll, y across it
// (growing towards the bottom of the drawing).

#include <array>
#include <string>
#include <vector>

namespace zeft::plotter {

// [x, y] in inches.
using JobPoint = std::array<double, 2>;

struct Contour {
  std::string id;
  std::string part;  // the document item it belongs to; may be empty
  std::string colour;
  bool closed = false;
  std::vector<JobPoint> points;

  bool operator==(const Contour&) const = default;
};

}  // namespace zeft::plotter
