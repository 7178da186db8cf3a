#pragma once
// What one cut path becomes for the command writer: straight cuts to points of the
// path, and circular arcs relative to the pen.

#include <variant>

#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// A straight cut to one of the path's own points.
struct LineStep {
  PlotterPoint to;
  bool operator==(const LineStep&) const = default;
};

// One circular arc from the pen position.
struct ArcFit {
  double sweep_deg = 0;  // a multiple of 0.001; positive turns from +X towards +Y
  PlotterPoint centre;
  PlotterPoint end;  // from the centre, radius and rounded sweep; may differ from the path point by rounding
  bool operator==(const ArcFit&) const = default;
};

using FitStep = std::variant<LineStep, ArcFit>;

}  // namespace zeft::plotter
