#pragma once
// Replaces runs of a dense cut path that lie on a straight line by one line step
// and runs that lie on a circle by one relative arc.

#include <cstddef>
#include <optional>
#include <vector>

#include "fit/fit_step.hpp"
#include "fit/fit_tolerances.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// The steps of one path, the pen starting on its first point; the last step
// leaves the pen exactly on the last point. A path of one point has no step.
std::vector<FitStep> fit_path(const std::vector<PlotterPoint>& points, const FitTolerances& tol,
                              bool arcs_allowed);

// With the pen at `pen` standing for point `start`: every point strictly between
// `start` and `end` lies within the line tolerance of the segment from the pen to
// point `end`.
bool chord_fits(const std::vector<PlotterPoint>& points, PlotterPoint pen, std::size_t start,
                std::size_t end, double line_tolerance);

// An arc from the pen through points start+1 ... end, or nothing.
std::optional<ArcFit> fit_arc(const std::vector<PlotterPoint>& points, PlotterPoint pen,
                              std::size_t start, std::size_t end, const FitTolerances& tol);

}  // namespace zeft::plotter
