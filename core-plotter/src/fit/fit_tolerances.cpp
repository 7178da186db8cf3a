/*
 * Turns the job's tolerance and the driver's chord angle into the limits for fitting, in two
 * stages. The first gives what holds for the whole job, the second adds the extent of a single
 * path. The limits build on each other: the arc limit comes from the line limit, and the largest
 * radius from the arc limit.
 */
#include "fit/fit_tolerances.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zeft::plotter {

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDefaultChordDeg = 5.0;
}  // namespace

FitParameters fit_parameters(const PlotJob& job, const Driver& driver) {
  FitParameters params;
  // std::max would hand back a value that is not a number, so that case is caught first.
  const double tolerance = std::isnan(job.tolerance_in) ? 0.0 : std::max(job.tolerance_in, 0.0);
  params.tolerance_plu = tolerance * static_cast<double>(driver.geometry.plu_per_inch);
  double chord_deg = kDefaultChordDeg;
  if (driver.commands.arc_chord_deg) {
    const double given = *driver.commands.arc_chord_deg;
    chord_deg = std::isnan(given) ? 0.01 : std::max(given, 0.01);
  }
  params.chord_factor = 1.0 - std::cos(chord_deg * kRadiansPerDegree / 2.0);
  // An absent job setting does not equal false and so permits arcs.
  params.arcs = driver.commands.arc_relative.has_value() && job.settings.arcs != false;
  return params;
}

FitTolerances fit_tolerances(const std::vector<PlotterPoint>& points, const FitParameters& params) {
  FitTolerances tol;
  if (points.empty()) return tol;
  std::int64_t x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
  for (const PlotterPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // The difference of two 64-bit extremes can overflow 64 bits.
  const double w = static_cast<double>(static_cast<__int128>(x1) - x0);
  const double h = static_cast<double>(static_cast<__int128>(y1) - y0);
  tol.line = std::max(std::min(params.tolerance_plu, std::min(w, h) / 30.0), 0.0);
  tol.arc = std::max(tol.line - 1.0, 0.0);
  tol.max_radius = params.chord_factor > 0 ? tol.arc / params.chord_factor
                                           : std::numeric_limits<double>::infinity();
  return tol;
}

}  // namespace zeft::plotter
