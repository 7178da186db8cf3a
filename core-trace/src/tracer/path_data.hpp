#pragma once
// Writing a cluster's closed curves as SVG path data relative to their first point.
#include <string>
#include <vector>

#include "tracer/curves.hpp"

namespace zeft::trace {

// Path data and the point it is written relative to.
struct PathData {
  std::string d;
  double x = 0;
  double y = 0;
};

// Every curve as "M", then "L" and "C" commands, then "Z", with upper-case
// commands and numbers of exactly two decimals, the curves joined by a blank:
//   "M0.00 0.00 C1.50 0.00 3.00 1.50 3.00 3.00 L0.00 3.00 Z M2.00 1.00 … Z"
// (x, y) is the first curve's start, rounded to hundredths; every coordinate
// is written minus (x, y), so the text starts "M0.00 0.00". No curves give an
// empty text.
PathData write_path_data(const std::vector<Curve>& curves);

}  // namespace zeft::trace
