#pragma once
// What reading a stream back gives: its tokens, the cuts the blade would make and
// three facts the check reports.

#include <vector>

#include "read/stream_token.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// One cut traced with the pen down.
struct StreamContour {
  std::vector<PlotterPoint> points;  // at least 2
  bool closed = false;               // first point equals last

  bool operator==(const StreamContour&) const = default;
};

struct ReadBack {
  std::vector<StreamToken> tokens;
  std::vector<StreamContour> contours;  // in the order they were finished
  double blade_down_in = 0;             // every pen-down move, in inches
  bool pd_without_pu = false;           // a PD lowered the pen with no PU since the start, IN or SP
  bool tool_change_down = false;        // an SP arrived while cutting with the pen down
  bool relative_seen = false;           // a PR token was met
};

}  // namespace zeft::plotter
