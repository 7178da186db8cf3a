#include "check/contour_deviation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zeft::plotter {

namespace {

constexpr std::size_t kWindow = 512;
// Segments per bounding box of the pruned search.
constexpr std::size_t kBlock = 16;
// Coordinates within ±2^52 convert to doubles exactly, and so do their
// differences (within ±2^53).
constexpr std::int64_t kExactDouble = std::int64_t{1} << 52;

double diff(std::int64_t a, std::int64_t b) {
  return static_cast<double>(static_cast<__int128>(a) - b);
}

// The distance from p to the segment s0-s1, given the coordinate differences
// w = p - s0 and v = s1 - s0. Both searches below measure through this one
// function, so they round alike.
inline double segment_distance(double wx, double wy, double vx, double vy) {
  const double l2 = vx * vx + vy * vy;
  if (l2 == 0) return std::sqrt(wx * wx + wy * wy);
  const double u = std::clamp((wx * vx + wy * vy) / l2, 0.0, 1.0);
  const double dx = wx - u * vx;
  const double dy = wy - u * vy;
  return std::sqrt(dx * dx + dy * dy);
}

double segment_distance(PlotterPoint p, PlotterPoint s0, PlotterPoint s1) {
  return segment_distance(diff(p.x, s0.x), diff(p.y, s0.y), diff(s1.x, s0.x), diff(s1.y, s0.y));
}

bool exact_in_doubles(const std::vector<PlotterPoint>& points) {
  return std::all_of(points.begin(), points.end(), [](const PlotterPoint& p) {
    return p.x >= -kExactDouble && p.x <= kExactDouble && p.y >= -kExactDouble && p.y <= kExactDouble;
  });
}

// Step 4.2: the segment of b whose span of running length reaches t, moving
// only forward from k.
std::size_t advance_segment(const CumulativeLengths& cb, std::size_t m, std::size_t k, double t) {
  std::size_t j = k + 1;
  const std::size_t limit = std::max(m - 1, k + 1);
  while (j < limit && t > cb.at[j]) ++j;
  return j - 1;
}

// Every window segment measured, coordinate differences in 128 bits: the road
// for coordinates too large for exact doubles.
double deviation_plain(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b,
                       const CumulativeLengths& ca, const CumulativeLengths& cb, double stop_at) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  double worst = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    k = advance_segment(cb, m, k, ca.at[i] / ca.total * cb.total);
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
    if (worst >= stop_at) return worst;
  }
  return worst;
}

// The same value with exact double differences and a pruned search:
//  - the least distance of a set does not depend on the order it is taken in,
//    so the likeliest segments are measured first: the one at the matching
//    running length, and the one nearest to the point before and its successor;
//  - a point only matters when it is farther than every point before it, so
//    its search stops as soon as some segment is no farther than that;
//  - a block of segments is skipped when the distance to its bounding box,
//    less a margin far above the rounding of a segment distance, already
//    exceeds the best distance found; blocks are taken nearest box first.
class PrunedDeviation {
 public:
  PrunedDeviation(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b) : a_(a), b_(b) {
    bx_.reserve(b.size());
    by_.reserve(b.size());
    for (const PlotterPoint& p : b) {
      bx_.push_back(static_cast<double>(p.x));
      by_.push_back(static_cast<double>(p.y));
    }
    const std::size_t segments = b.size() - 1;
    boxes_.reserve((segments + kBlock - 1) / kBlock);
    for (std::size_t first = 0; first < segments; first += kBlock) {
      const std::size_t last = std::min(first + kBlock, segments);  // last point of the block
      Box box{bx_[first], by_[first], bx_[first], by_[first]};
      for (std::size_t s = first + 1; s <= last; ++s) {
        box.x0 = std::min(box.x0, bx_[s]);
        box.y0 = std::min(box.y0, by_[s]);
        box.x1 = std::max(box.x1, bx_[s]);
        box.y1 = std::max(box.y1, by_[s]);
      }
      boxes_.push_back(box);
    }
  }

  double run(const CumulativeLengths& ca, const CumulativeLengths& cb, double stop_at) {
    const std::size_t n = a_.size();
    const std::size_t m = b_.size();
    double worst = 0;
    std::size_t k = 0;
    std::size_t hint = 0;  // the segment nearest to the point before
    for (std::size_t i = 0; i < n; ++i) {
      k = advance_segment(cb, m, k, ca.at[i] / ca.total * cb.total);
      const std::size_t from = k >= kWindow ? k - kWindow : 0;
      const std::size_t to = std::min(k + kWindow, m - 1);
      if (from >= to) return std::numeric_limits<double>::infinity();
      const double px = static_cast<double>(a_[i].x);
      const double py = static_cast<double>(a_[i].y);
      const double best = nearest(px, py, from, to, k, hint, worst);
      worst = std::max(worst, best);
      if (worst >= stop_at) return worst;
    }
    return worst;
  }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };

  double measure(double px, double py, std::size_t s) const {
    return segment_distance(px - bx_[s], py - by_[s], bx_[s + 1] - bx_[s], by_[s + 1] - by_[s]);
  }

  // A lower bound of every segment distance computed within `box`: the
  // distance to the box, less a margin for rounding. Coordinates and their
  // differences are whole numbers below 2^53, so the gaps are exact; a segment
  // distance is computed from differences no larger than the box's extent plus
  // the gap, and its rounding stays far below 2^-40 of those.
  static double lower_bound(const Box& box, double px, double py) {
    const double gx = std::max({box.x0 - px, px - box.x1, 0.0});
    const double gy = std::max({box.y0 - py, py - box.y1, 0.0});
    const double scale = gx + gy + 2 * ((box.x1 - box.x0) + (box.y1 - box.y0));
    return std::sqrt(gx * gx + gy * gy) * (1 - 0x1p-40) - scale * 0x1p-40;
  }

  // The least distance from (px, py) to the segments [from, to), or, once a
  // segment no farther than `enough` is found, that segment's distance. The
  // segment at the running length and the ones after the last point's nearest
  // come first; then the blocks, nearest box first, until the nearest box left
  // is farther than the best distance.
  double nearest(double px, double py, std::size_t from, std::size_t to, std::size_t k, std::size_t& hint,
                 double enough) {
    double best = measure(px, py, k);
    std::size_t best_s = k;
    auto consider = [&](std::size_t s) {
      const double d = measure(px, py, s);
      if (d < best) {
        best = d;
        best_s = s;
      }
    };
    for (std::size_t s = hint; s < hint + 2; ++s) {
      if (s >= from && s < to) consider(s);
    }
    if (best <= enough) {
      hint = best_s;
      return best;
    }
    const std::size_t first_block = from / kBlock;
    bounds_.clear();
    for (std::size_t block = first_block; block * kBlock < to; ++block) {
      bounds_.push_back(lower_bound(boxes_[block], px, py));
    }
    while (true) {
      std::size_t pick = bounds_.size();
      double least = best;
      for (std::size_t j = 0; j < bounds_.size(); ++j) {
        if (bounds_[j] <= least) {
          least = bounds_[j];
          pick = j;
        }
      }
      if (pick == bounds_.size()) break;  // every box left is farther than the best
      bounds_[pick] = std::numeric_limits<double>::quiet_NaN();  // taken: never picked again
      const std::size_t block = first_block + pick;
      const std::size_t last = std::min(block * kBlock + kBlock, to);
      for (std::size_t s = std::max(block * kBlock, from); s < last; ++s) consider(s);
      if (best <= enough) break;
    }
    hint = best_s;
    return best;
  }

  const std::vector<PlotterPoint>& a_;
  const std::vector<PlotterPoint>& b_;
  std::vector<double> bx_, by_;
  std::vector<Box> boxes_;
  std::vector<double> bounds_;  // of the window's boxes, for one point
};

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

double contour_deviation_until(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b,
                               double stop_at) {
  const double inf = std::numeric_limits<double>::infinity();
  if (a.size() < 2 || b.size() < 2) return inf;
  const CumulativeLengths ca = cumulative_lengths(a);
  const CumulativeLengths cb = cumulative_lengths(b);
  if (!(ca.total > 0) || !(cb.total > 0)) return inf;
  if (exact_in_doubles(a) && exact_in_doubles(b)) return PrunedDeviation(a, b).run(ca, cb, stop_at);
  return deviation_plain(a, b, ca, cb, stop_at);
}

double contour_deviation(const std::vector<PlotterPoint>& a, const std::vector<PlotterPoint>& b) {
  return contour_deviation_until(a, b, std::numeric_limits<double>::infinity());
}

}  // namespace zeft::plotter
