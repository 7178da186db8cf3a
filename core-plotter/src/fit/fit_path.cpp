/*
 * Walks a path greedily from its first point: at each position it finds how far one straight cut
 * reaches and how far one arc reaches, takes the arc only when it gets further, and goes on from
 * there. Both searches pass a fit test to the same doubling and bisection routine. Progress is
 * kept as an index into the path and as the pen, which after an arc may stand slightly off the
 * point of that index. Fits start from the pen, so the next step takes up the rounding of the arc
 * before it.
 */
#include "fit/fit_path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

struct Vec {
  double x;
  double y;
};

Vec to_vec(PlotterPoint p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

double length(double x, double y) { return std::sqrt(x * x + y * y); }

// Into (-pi, pi].
double normalise_angle(double a) {
  // fmod leaves less than one full turn either way, so a single correction is enough: 270 degrees
  // becomes -90, and -180 becomes 180.
  a = std::fmod(a, kTwoPi);
  if (a > kPi) a -= kTwoPi;
  if (a <= -kPi) a += kTwoPi;
  return a;
}

double angle_about(Vec c, PlotterPoint p) {
  return std::atan2(static_cast<double>(p.y) - c.y, static_cast<double>(p.x) - c.x);
}

double distance_to(Vec c, PlotterPoint p) {
  return length(static_cast<double>(p.x) - c.x, static_cast<double>(p.y) - c.y);
}

// Doubling probes from `first` by the given offsets, then bisection: the furthest
// index for which `ok` holds, assuming a longer run fails once a shorter one does.
template <typename Ok, typename NextProbe>
std::size_t reach(std::size_t good, std::size_t last, NextProbe next_probe, Ok ok) {
  // The caller vouches for `good`; it is not tested here, and the result is never below it.
  std::size_t lo = good;
  std::size_t hi = last;
  for (int k = 1;; ++k) {
    const std::size_t probe = next_probe(k);
    if (probe > last) {
      hi = last;
      break;
    }
    if (!ok(probe)) {
      hi = probe;
      break;
    }
    lo = probe;
  }
  hi = std::min(hi, last);
  while (lo < hi) {
    // Rounding up is needed: with hi = lo + 1, rounding down would pick lo again and the loop
    // would not end.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (ok(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

}  // namespace

bool chord_fits(const std::vector<PlotterPoint>& points, PlotterPoint pen, std::size_t start,
                std::size_t end, double line_tolerance) {
  const Vec a = to_vec(pen);
  const Vec b = to_vec(points[end]);
  const double bx = b.x - a.x;
  const double by = b.y - a.y;
  const double l2 = bx * bx + by * by;
  for (std::size_t i = start + 1; i < end; ++i) {
    const Vec p = to_vec(points[i]);
    double d = 0;
    // When the path returns to the pen the chord has no direction to project on, so the distance
    // from the pen counts.
    if (l2 <= 0) {
      d = length(p.x - a.x, p.y - a.y);
    } else {
      const double t = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / l2, 0.0, 1.0);
      d = length(p.x - (a.x + t * bx), p.y - (a.y + t * by));
    }
    // Written as a negation so that a distance that is not a number fails too.
    if (!(d <= line_tolerance)) return false;
  }
  return true;
}

std::optional<ArcFit> fit_arc(const std::vector<PlotterPoint>& points, PlotterPoint pen,
                              std::size_t start, std::size_t end, const FitTolerances& tol) {
  // The order of the tests matters: the indices are unsigned, so end - start would wrap if end
  // were smaller.
  if (end < start || end - start + 1 < 5) return std::nullopt;
  const Vec s = to_vec(pen);
  const Vec m = to_vec(points[start + (end - start) / 2]);
  const Vec e = to_vec(points[end]);

  // Zero when the pen, the middle point and the end lie on one line or two of them coincide; no
  // circle passes through them then.
  const double d = 2.0 * (s.x * (m.y - e.y) + m.x * (e.y - s.y) + e.x * (s.y - m.y));
  if (std::abs(d) < 1e-9) return std::nullopt;
  const double s2 = s.x * s.x + s.y * s.y;
  const double m2 = m.x * m.x + m.y * m.y;
  const double e2 = e.x * e.x + e.y * e.y;
  const Vec u{(s2 * (m.y - e.y) + m2 * (e.y - s.y) + e2 * (s.y - m.y)) / d,
              (s2 * (e.x - m.x) + m2 * (s.x - e.x) + e2 * (m.x - s.x)) / d};
  const double fitted_radius = length(s.x - u.x, s.y - u.y);
  if (fitted_radius == 0 || !std::isfinite(fitted_radius) || fitted_radius > tol.max_radius) {
    return std::nullopt;
  }

  // The radius is measured again from the rounded centre, so the checks below judge the circle
  // that is returned and not the ideal one.
  const PlotterPoint centre{round_plu(u.x), round_plu(u.y)};
  const Vec c = to_vec(centre);
  const double r = length(s.x - c.x, s.y - c.y);
  if (r == 0 || r > tol.max_radius) return std::nullopt;

  const double a0 = std::atan2(s.y - c.y, s.x - c.x);
  const double direction = normalise_angle(angle_about(c, points[start + 1]) - a0);
  if (direction == 0) return std::nullopt;
  const bool counter_clockwise = direction > 0;

  double sweep = 0;
  double previous_angle = a0;
  double previous_dev = 0;  // the pen stands on the circle by construction
  for (std::size_t k = start + 1; k <= end; ++k) {
    const double angle = angle_about(c, points[k]);
    double step = normalise_angle(angle - previous_angle);
    // A step against the direction of the first one becomes nearly a full turn, -1 degree turning
    // into 359, and the quarter-turn test then rejects it.
    if (counter_clockwise && step < 0) step += kTwoPi;
    if (!counter_clockwise && step > 0) step -= kTwoPi;
    if (std::abs(step) > kQuarterTurn) return std::nullopt;

    const double dev = std::abs(distance_to(c, points[k]) - r);
    const double half_chord =
        length(static_cast<double>(static_cast<__int128>(points[k].x) - points[k - 1].x),
               static_cast<double>(static_cast<__int128>(points[k].y) - points[k - 1].y)) /
        2.0;
    // How far the straight piece between two path points falls inside the circle: about 0.08 at
    // radius 2032 with points one degree apart. A piece as long as the diameter or longer gives
    // infinity and fails.
    const double sagitta = r > half_chord ? r - std::sqrt(r * r - half_chord * half_chord)
                                          : std::numeric_limits<double>::infinity();
    if (std::max(dev, previous_dev) + sagitta > tol.arc) return std::nullopt;
    sweep += step;
    previous_angle = angle;
    previous_dev = dev;
  }
  if (std::abs(sweep) >= kTwoPi) return std::nullopt;

  ArcFit arc;
  arc.sweep_deg = std::round(sweep * kDegreesPerRadian * 1000.0) / 1000.0;
  arc.centre = centre;
  const double end_angle = a0 + arc.sweep_deg * kRadiansPerDegree;
  arc.end = {round_plu(c.x + r * std::cos(end_angle)), round_plu(c.y + r * std::sin(end_angle))};
  return arc;
}

std::vector<FitStep> fit_path(const std::vector<PlotterPoint>& points, const FitTolerances& tol,
                              bool arcs_allowed) {
  std::vector<FitStep> steps;
  const std::size_t n = points.size();
  if (n < 2) return steps;
  const std::size_t last = n - 1;
  PlotterPoint pen = points.front();
  std::size_t i = 0;
  while (i < last) {
    const std::size_t line_reach = reach(
        i + 1, last, [i](int k) { return i + (std::size_t{1} << k) - 1; },
        [&](std::size_t k) { return chord_fits(points, pen, i, k, tol.line); });

    // Staying at i means no arc; the line always reaches at least i + 1 and wins.
    std::size_t arc_reach = i;
    if (arcs_allowed && i + 4 <= last && fit_arc(points, pen, i, i + 4, tol)) {
      arc_reach = reach(
          i + 4, last, [i](int k) { return i + 2 + (std::size_t{1} << (k + 1)); },
          [&](std::size_t k) { return fit_arc(points, pen, i, k, tol).has_value(); });
    }

    if (arc_reach > line_reach) {
      if (auto arc = fit_arc(points, pen, i, arc_reach, tol)) {
        pen = arc->end;
        steps.emplace_back(*arc);
        i = arc_reach;
        continue;
      }
    }
    const std::size_t j = std::max(line_reach, i + 1);
    pen = points[j];
    steps.emplace_back(LineStep{pen});
    i = j;
  }
  // Needed only after a closing arc whose rounded end missed the last point; a line step ends
  // exactly on its point.
  if (!(pen == points[last])) steps.emplace_back(LineStep{points[last]});
  return steps;
}

}  // namespace zeft::plotter
