#pragma once
// The overcut: a closed path is cut a little past its start point again, so the
// blade's entry and exit overlap and the part comes free.

#include <vector>

#include "job/plot_job.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Overcut in plotter units: `overcut_in` x plu_per_inch when that is a positive
// finite length and the job is not the calibration figure (whose edges are
// measured, so it is never overcut); 0 otherwise.
double overcut_length(const PlotJob& job, std::uint32_t plu_per_inch);

// The points that retrace a closed outline (given without its repeated start) for
// `length` plotter units from its first point; never more than once round.
std::vector<PlotterPoint> overcut_points(const std::vector<PlotterPoint>& outline, double length);

// The path the blade follows for one piece: its points, and for a closed piece its
// first point again and then the overcut.
std::vector<PlotterPoint> cut_path(const std::vector<PlotterPoint>& points, bool closed,
                                   double overcut);

}  // namespace zeft::plotter
