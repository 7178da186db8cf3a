#include "check/contour_deviation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zeft::plotter {

namespace {

constexpr std::size_t kWindow = 512;

double diff(std::int64_t a, std::int64_t b) {
  return static_cast<double>(static_cast<__int128>(a) - b);
}

double segment_distance(PlotterPoint p, PlotterPoint s0, PlotterPoint s1) {
  const double vx = diff(s1.x, s0.x);
  const double vy = diff(s1.y, s0.y);
  const double wx = diff(p.x, s0.x);
  const double wy = diff(p.y, s0.y);
  const double l2 = vx * vx + vy * vy;
  if (l2 == 0) return std::sqrt(wx * wx + wy * wy);
  const double u = std::clamp((wx * vx + wy * vy) / l2, 0.0, 1.0);
  const double dx = wx - u * vx;
  const double dy = wy - u * vy;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

CumulativeLengths cumulative_lengths(const std::vector<PlotterPoint>& p) {
  CumulativeLengths out;
  out.at.reserve(p.size());
  double run = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i > 0) {
      const double dx = diff(p[i].x, p[i - 1].x);
      const double dy = diff(p[i].y, p[i - 1].y);
      run += std::sqrt(dx * dx + dy * dy);
    }
    out.at.push_back(run);
  }
  out.total = run;
  return out;
}

double contour_deviation(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n < 2 || m < 2) return inf;
  const CumulativeLengths ca = cumulative_lengths(a);
  const CumulativeLengths cb = cumulative_lengths(b);
  if (!(ca.total > 0) || !(cb.total > 0)) return inf;

  double worst = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = ca.at[i] / ca.total * cb.total;
    std::size_t j = k + 1;
    const std::size_t limit = std::max(m - 1, k + 1);
    while (j < limit && t > cb.at[j]) ++j;
    k = j - 1;

    const std::size_t from = k >= kWindow ? k - kWindow : 0;
    const std::size_t to = std::min(k + kWindow, m - 1);
    double best = inf;
    bool any = false;
    for (std::size_t s = from; s < to; ++s) {
      const double d = segment_distance(a[i], b[s], b[s + 1]);
      if (std::isnan(d)) continue;
      best = any ? std::min(best, d) : d;
      any = true;
    }
    if (!any) return inf;
    if (!std::isnan(best)) worst = std::max(worst, best);
  }
  return worst;
}

}  // namespace zeft::plotter
