#include "tracer/curves.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zeft::trace {
namespace {

constexpr double pi = 3.14159265358979323846;
// Steps on each side of a vertex over which its turn is measured.
constexpr std::size_t turn_steps = 4;
// Steps on each side within which only the sharpest corner candidates stay.
constexpr std::size_t corner_reach = 2;
// Points on one side from which the tangent at a piece's end is taken.
constexpr std::size_t tangent_reach = 3;
// Newton passes that re-place the points on a nearly fitting curve.
constexpr int reparameterize_passes = 4;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double f) { return {a.x * f, a.y * f}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double length(Point a) { return std::sqrt(dot(a, a)); }

// The unit vector along v; `fallback` when v has no length.
Point unit(Point v, Point fallback) {
  const double l = length(v);
  return l > 1e-12 ? v * (1.0 / l) : fallback;
}

std::vector<Point> smooth(const Loop& loop, const std::vector<bool>& fixed, int passes) {
  const std::size_t n = loop.size();
  std::vector<Point> p(n), next(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = {static_cast<double>(loop[i].x), static_cast<double>(loop[i].y)};
  for (int pass = 0; pass < passes; ++pass) {
    double moved = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i]) {
        next[i] = p[i];
        continue;
      }
      const Point& before = p[(i + n - 1) % n];
      const Point& after = p[(i + 1) % n];
      next[i] = {(before.x + 2 * p[i].x + after.x) / 4, (before.y + 2 * p[i].y + after.y) / 4};
      moved = std::max(moved, length(next[i] - p[i]));
    }
    p.swap(next);
    if (moved < 1e-3) break;
  }
  return p;
}

// The tangents on both sides of a point where two fitted pieces meet: each
// taken from its own side, or one shared direction when they differ by less
// than the splice angle. `back` points into the piece before, `ahead` into
// the piece after.
struct Joint {
  Point back, ahead;
};

Joint joint_at(Point before, Point at, Point after, double splice_cos) {
  Joint j{unit(before - at, {-1, 0}), unit(after - at, {1, 0})};
  if (dot(j.back * -1.0, j.ahead) > splice_cos) {
    const Point through = unit(after - before, j.ahead);
    j = {through * -1.0, through};
  }
  return j;
}

Point bezier(const Point (&c)[4], double u) {
  const double v = 1 - u;
  return c[0] * (v * v * v) + c[1] * (3 * u * v * v) + c[2] * (3 * u * u * v) + c[3] * (u * u * u);
}

// Fits cubic curves to a run of points with given end tangents, splitting at
// the worst point until every piece is within the tolerance.
class Fitter {
 public:
  Fitter(const std::vector<Point>& points, const CurveSettings& settings, std::vector<Segment>& out)
      : p_(points),
        out_(out),
        tolerance2_(settings.fit_tolerance * settings.fit_tolerance),
        splice_cos_(std::cos(settings.splice_degrees * pi / 180)) {}

  // Points first to last; t0 points from the first into the run, t1 from the last back into it.
  void fit(std::size_t first, std::size_t last, Point t0, Point t1) {
    struct Piece {
      std::size_t first, last;
      Point t0, t1;
    };
    std::vector<Piece> todo{{first, last, t0, t1}};
    while (!todo.empty()) {
      const Piece piece = todo.back();
      todo.pop_back();
      std::size_t split = 0;
      if (auto segment = try_fit(piece.first, piece.last, piece.t0, piece.t1, split)) {
        out_.push_back(*segment);
        continue;
      }
      const Point before = p_[split - std::min(tangent_reach, split - piece.first)];
      const Point after = p_[split + std::min(tangent_reach, piece.last - split)];
      const Joint j = joint_at(before, p_[split], after, splice_cos_);
      todo.push_back({split, piece.last, j.ahead, piece.t1});
      todo.push_back({piece.first, split, piece.t0, j.back});
    }
  }

 private:
  std::optional<Segment> try_fit(std::size_t first, std::size_t last, Point t0, Point t1, std::size_t& split) const {
    const Point a = p_[first], b = p_[last];
    const double chord = length(b - a);
    if (last - first == 1) {
      const double d = chord / 3;
      return Segment{Segment::Kind::cubic, a + t0 * d, b + t1 * d, b};
    }
    if (chord < 1e-9) {
      // A run that comes back to where it started: split at its far point.
      split = first + 1;
      for (std::size_t i = first + 1; i < last; ++i) {
        if (length(p_[i] - a) > length(p_[split] - a)) split = i;
      }
      return std::nullopt;
    }
    std::vector<double> u(last - first + 1, 0.0);
    for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + length(p_[i] - p_[i - 1]);
    const double arc = u.back();
    for (double& v : u) v /= arc;

    Point c[4];
    control_points(first, last, t0, t1, u, arc, c);
    double error = max_error(first, last, u, c, split);
    if (error <= tolerance2_) return Segment{Segment::Kind::cubic, c[1], c[2], c[3]};
    if (error <= 16 * tolerance2_) {
      for (int pass = 0; pass < reparameterize_passes; ++pass) {
        reparameterize(first, last, c, u);
        control_points(first, last, t0, t1, u, arc, c);
        error = max_error(first, last, u, c, split);
        if (error <= tolerance2_) return Segment{Segment::Kind::cubic, c[1], c[2], c[3]};
      }
    }
    split = std::clamp(split, first + 1, last - 1);
    return std::nullopt;
  }

  // Least-squares lengths of the two handles along the given tangents.
  void control_points(std::size_t first, std::size_t last, Point t0, Point t1, const std::vector<double>& u,
                      double arc, Point (&c)[4]) const {
    const Point a = p_[first], b = p_[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = first; i <= last; ++i) {
      const double t = u[i - first], v = 1 - t;
      const double b0 = v * v * v, b1 = 3 * t * v * v, b2 = 3 * t * t * v, b3 = t * t * t;
      const Point a1 = t0 * b1, a2 = t1 * b2;
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      const Point rest = p_[i] - (a * (b0 + b1) + b * (b2 + b3));
      x0 += dot(a1, rest);
      x1 += dot(a2, rest);
    }
    const double det = c00 * c11 - c01 * c01;
    const double chord = length(b - a);
    double left = 0, right = 0;
    if (std::abs(det) > 1e-12 * (c00 * c11 + 1e-300)) {
      left = (x0 * c11 - x1 * c01) / det;
      right = (c00 * x1 - c01 * x0) / det;
    }
    // Handles that vanish, point backwards or outgrow the run fall back to a third of the chord.
    if (!(left > 1e-6 * chord && right > 1e-6 * chord && left <= arc && right <= arc)) left = right = chord / 3;
    c[0] = a;
    c[1] = a + t0 * left;
    c[2] = b + t1 * right;
    c[3] = b;
  }

  // The largest squared distance of an inner point from the curve, and where.
  double max_error(std::size_t first, std::size_t last, const std::vector<double>& u, const Point (&c)[4],
                   std::size_t& worst) const {
    double most = 0;
    worst = (first + last) / 2;
    for (std::size_t i = first + 1; i < last; ++i) {
      const Point d = bezier(c, u[i - first]) - p_[i];
      const double e = dot(d, d);
      if (e > most) {
        most = e;
        worst = i;
      }
    }
    return most;
  }

  // One Newton step per point towards the curve parameter nearest to it.
  void reparameterize(std::size_t first, std::size_t last, const Point (&c)[4], std::vector<double>& u) const {
    const Point d1[3] = {(c[1] - c[0]) * 3, (c[2] - c[1]) * 3, (c[3] - c[2]) * 3};
    const Point d2[2] = {(d1[1] - d1[0]) * 2, (d1[2] - d1[1]) * 2};
    for (std::size_t i = first + 1; i < last; ++i) {
      const double t = u[i - first], v = 1 - t;
      const Point q = bezier(c, t) - p_[i];
      const Point q1 = d1[0] * (v * v) + d1[1] * (2 * t * v) + d1[2] * (t * t);
      const Point q2 = d2[0] * v + d2[1] * t;
      const double denominator = dot(q1, q1) + dot(q, q2);
      if (std::abs(denominator) < 1e-12) continue;
      u[i - first] = std::clamp(t - dot(q, q1) / denominator, 0.0, 1.0);
    }
  }

  const std::vector<Point>& p_;
  std::vector<Segment>& out_;
  double tolerance2_;
  double splice_cos_;
};

}  // namespace

std::vector<std::size_t> find_corners(const Loop& loop, const CurveSettings& settings) {
  const std::size_t n = loop.size();
  std::vector<std::size_t> corners;
  if (n < 4) return corners;
  const std::size_t k = std::clamp<std::size_t>(n / 4, 1, turn_steps);
  std::vector<double> turn(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& a = loop[(i + n - k) % n];
    const Vertex& b = loop[i];
    const Vertex& c = loop[(i + k) % n];
    // Only where the walk itself turns: on a short straight edge between two
    // corners every vertex measures as sharp as its ends.
    const Vertex& before = loop[(i + n - 1) % n];
    const Vertex& after = loop[(i + 1) % n];
    if (after.x - b.x == b.x - before.x && after.y - b.y == b.y - before.y) continue;
    const double ix = b.x - a.x, iy = b.y - a.y, ox = c.x - b.x, oy = c.y - b.y;
    turn[i] = std::abs(std::atan2(ix * oy - iy * ox, ix * ox + iy * oy)) * 180 / pi;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!(turn[i] > settings.corner_degrees)) continue;
    bool sharpest = true;
    for (std::size_t d = 1; d <= corner_reach && sharpest; ++d) {
      sharpest = turn[(i + d) % n] <= turn[i] && turn[(i + n - d) % n] <= turn[i];
    }
    if (sharpest) corners.push_back(i);
  }
  return corners;
}

Curve fit_loop(const Loop& loop, const CurveSettings& settings) {
  const std::size_t n = loop.size();
  Curve curve;
  if (n == 0) return curve;
  const std::vector<std::size_t> corners = find_corners(loop, settings);
  std::vector<bool> fixed(n, false);
  for (std::size_t i : corners) fixed[i] = true;
  const std::vector<Point> smoothed = smooth(loop, fixed, settings.max_smoothing_passes);

  // The points from the first corner (or the first vertex) round to it again.
  const std::size_t origin = corners.empty() ? 0 : corners.front();
  std::vector<Point> q(n + 1);
  for (std::size_t i = 0; i <= n; ++i) q[i] = smoothed[(origin + i) % n];
  curve.start = q[0];
  if (n < 3) return curve;

  // Where the curve is cut into stretches: at the corners, or, for a loop
  // without any, at its start and half-way round, where it is joined smoothly.
  const bool sharp = !corners.empty();
  std::vector<std::size_t> cuts;
  if (sharp) {
    for (std::size_t i : corners) cuts.push_back(i - origin);
  } else {
    cuts = {0, n / 2};
  }
  const double splice_cos = std::cos(settings.splice_degrees * pi / 180);
  auto smooth_joint = [&](std::size_t at) {
    const std::size_t i = at % n;
    return joint_at(q[(i + n - tangent_reach) % n], q[i], q[(i + tangent_reach) % n], splice_cos);
  };

  Fitter fitter(q, settings, curve.segments);
  for (std::size_t j = 0; j < cuts.size(); ++j) {
    const std::size_t a = cuts[j];
    const std::size_t b = j + 1 < cuts.size() ? cuts[j + 1] : n;
    double stretch = 0;
    for (std::size_t i = a; i < b; ++i) stretch += length(q[i + 1] - q[i]);
    if (stretch < settings.min_curve_length) {
      curve.segments.push_back({Segment::Kind::line, {}, {}, q[b]});
      continue;
    }
    Point t0, t1;
    if (sharp) {
      const std::size_t reach = std::min(tangent_reach, b - a);
      t0 = unit(q[a + reach] - q[a], unit(q[b] - q[a], {1, 0}));
      t1 = unit(q[b - reach] - q[b], unit(q[a] - q[b], {-1, 0}));
    } else {
      t0 = smooth_joint(a).ahead;
      t1 = smooth_joint(b).back;
    }
    fitter.fit(a, b, t0, t1);
  }
  return curve;
}

}  // namespace zeft::trace
