/*
 * Extends a closed path past its start point. overcut_length converts the job's setting to plotter
 * units, overcut_points spends that length edge by edge round the outline, and cut_path puts the
 * closing point and then those points after the original ones.
 */
#include "segment/overcut.hpp"

#include <cmath>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

double overcut_length(const PlotJob& job, std::uint32_t plu_per_inch) {
  const double overcut = job.settings.overcut_in;
  if (job.calibration || !std::isfinite(overcut) || !(overcut > 0)) return 0;
  return overcut * static_cast<double>(plu_per_inch);
}

std::vector<PlotterPoint> overcut_points(const std::vector<PlotterPoint>& outline, double length) {
  std::vector<PlotterPoint> out;
  const std::size_t n = outline.size();
  if (n < 2 || !(length > 0)) return out;
  double remaining = length;
  for (std::size_t k = 0; k < n; ++k) {
    const PlotterPoint a = outline[k];
    // The modulo supplies the closing edge from the last point back to the first.
    const PlotterPoint b = outline[(k + 1) % n];
    const double dx = static_cast<double>(static_cast<__int128>(b.x) - a.x);
    const double dy = static_cast<double>(static_cast<__int128>(b.y) - a.y);
    const double e = std::sqrt(dx * dx + dy * dy);
    if (e == 0) continue;
    // An edge exactly as long as the remainder is not taken here. It ends below with t = 1, which
    // adds its end point and stops.
    if (e < remaining) {
      out.push_back(b);
      remaining -= e;
      continue;
    }
    const double t = remaining / e;
    // The offset from the edge's start is rounded, not the coordinate.
    const PlotterPoint p{saturating_add(a.x, round_plu(t * dx)), saturating_add(a.y, round_plu(t * dy))};
    // A remainder that rounds to no movement would only repeat the previous point.
    if (!(p == a)) out.push_back(p);
    break;
  }
  return out;
}

std::vector<PlotterPoint> cut_path(const std::vector<PlotterPoint>& points, bool closed,
                                   double overcut) {
  std::vector<PlotterPoint> path = points;
  if (closed && !points.empty()) {
    path.push_back(points.front());
    for (const PlotterPoint& p : overcut_points(points, overcut)) path.push_back(p);
  }
  return path;
}

}  // namespace zeft::plotter
