#pragma once
// How closely fitted lines and arcs must follow a cut path.

#include <vector>

#include "driver/driver.hpp"
#include "job/plot_job.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// What the job and the driver fix for every path.
struct FitParameters {
  double tolerance_plu = 0;  // T: the job's tolerance in plotter units
  double chord_factor = 0;   // C = 1 - cos(half the chord angle)
  bool arcs = false;         // the driver writes arcs and the job does not forbid them
};

// The tolerances of one path.
struct FitTolerances {
  double line = 0;        // Tl: how far a point may lie from a straight cut
  double arc = 0;         // Ta: how far a point may lie from a fitted arc
  double max_radius = 0;  // Rmax: beyond it the machine's chords would stray past Ta
};

FitParameters fit_parameters(const PlotJob& job, const Driver& driver);

// A thin path gets a small line tolerance (a thirtieth of its smaller extent), a path
// that is straight along X or Y gets 0.
FitTolerances fit_tolerances(const std::vector<PlotterPoint>& points, const FitParameters& params);

}  // namespace zeft::plotter
