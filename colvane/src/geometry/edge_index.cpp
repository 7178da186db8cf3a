#include "geometry/edge_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "geometry/ray_cast.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

namespace {

// Each index entry list is kept to about this many entries per edge: long
// edges on a fine grid would otherwise fill it with copies.
constexpr double entries_per_edge = 12.0;
constexpr std::size_t max_cells_per_axis = 1024;
// The bands may hold more: a ray test costs as many edges as its band holds.
constexpr double band_entries_per_edge = 256.0;
constexpr std::size_t max_bands = 4096;

// Skips an edge only when its true distance, less `slack`, squared and shrunk
// by this factor, still exceeds the best squared distance found.
constexpr double shrink = 1.0 - 1e-5;

double sq(double v) noexcept { return v * v; }

// Whether every edge at true distance at least `lower` (less the slack) has a
// computed squared distance no smaller than `best`.
bool beyond(double lower, double slack, float best) noexcept {
  const double l = lower - slack;
  return l > 0.0 && sq(l) * shrink > static_cast<double>(best);
}

}  // namespace

std::size_t EdgeIndex::cell_of(double v, double origin, double size, std::size_t count) const noexcept {
  const double k = std::floor((v - origin) / size);
  if (!(k > 0.0)) return 0;  // NaN included
  if (k >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(k);
}

EdgeIndex::EdgeIndex(const SimplePolygon& shape) : shape_(shape) {
  const std::size_t n = shape.points.size();
  edges_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) edges_.push_back(shape.edge(i));
  mark_.assign(n, 0);

  const Rect& bb = shape.bbox;
  const double x0 = bb.x_min, x1 = bb.x_max, y0 = bb.y_min, y1 = bb.y_max;
  const double w = std::max(x1 - x0, 1e-30);
  const double h = std::max(y1 - y0, 1e-30);
  const double magnitude = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
  // The per-edge distance expression is off by a few units in the last place
  // of the coordinates at most; 1e-5 of their magnitude is far beyond that.
  slack_ = 1e-5 * (magnitude + w + h);
  // Wider than the vertex-on-ray tolerance (2^-23 absolute, 8 units in the
  // last place relative): an edge outside a band, widened by this, lies
  // wholly above or below any ray in the band and far from its line.
  band_margin_ = 4e-6 * magnitude + 4e-7;
  const double raster_margin = 1e-7 * (magnitude + w + h);

  double sum_dx = 0.0, sum_dy = 0.0;
  for (const Edge& e : edges_) {
    sum_dx += std::fabs(static_cast<double>(e.end.x) - e.start.x);
    sum_dy += std::fabs(static_cast<double>(e.end.y) - e.start.y);
  }
  const double nd = static_cast<double>(n);

  // The distance grid: about one cell per edge, coarser when the edges are
  // long enough to fill many cells each.
  double s = std::sqrt(w * h / nd);
  s = std::max(s, (sum_dx + sum_dy) / ((entries_per_edge - 3.0) * nd));
  s = std::max({s, w / static_cast<double>(max_cells_per_axis), h / static_cast<double>(max_cells_per_axis)});
  nx_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(w / s)), 1, max_cells_per_axis);
  ny_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(h / s)), 1, max_cells_per_axis);
  gx0_ = x0;
  gy0_ = y0;
  cw_ = w / static_cast<double>(nx_);
  ch_ = h / static_cast<double>(ny_);

  // Visits every cell a segment may touch: per row of cells, the segment's x
  // range inside the row's slab, both widened by the raster margin.
  const auto for_each_cell = [&](const Edge& e, auto&& visit) {
    const double ax = e.start.x, ay = e.start.y, bx = e.end.x, by = e.end.y;
    const double ylo = std::min(ay, by) - raster_margin, yhi = std::max(ay, by) + raster_margin;
    const double xlo = std::min(ax, bx) - raster_margin, xhi = std::max(ax, bx) + raster_margin;
    const std::size_t r0 = cell_of(ylo, gy0_, ch_, ny_), r1 = cell_of(yhi, gy0_, ch_, ny_);
    for (std::size_t r = r0; r <= r1; ++r) {
      double lo = xlo, hi = xhi;
      if (std::fabs(by - ay) > 0.0) {
        const double s0 = std::max(ylo, gy0_ + static_cast<double>(r) * ch_);
        const double s1 = std::min(yhi, gy0_ + static_cast<double>(r + 1) * ch_);
        const double t0 = std::clamp((s0 - ay) / (by - ay), 0.0, 1.0);
        const double t1 = std::clamp((s1 - ay) / (by - ay), 0.0, 1.0);
        const double xa = ax + t0 * (bx - ax), xb = ax + t1 * (bx - ax);
        lo = std::max(xlo, std::min(xa, xb) - raster_margin);
        hi = std::min(xhi, std::max(xa, xb) + raster_margin);
      }
      const std::size_t c0 = cell_of(lo, gx0_, cw_, nx_), c1 = cell_of(hi, gx0_, cw_, nx_);
      for (std::size_t c = c0; c <= c1; ++c) visit(r * nx_ + c);
    }
  };
  cell_start_.assign(nx_ * ny_ + 1, 0);
  for (const Edge& e : edges_) for_each_cell(e, [&](std::size_t cell) { ++cell_start_[cell + 1]; });
  std::partial_sum(cell_start_.begin(), cell_start_.end(), cell_start_.begin());
  cell_edges_.resize(cell_start_.back());
  {
    std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      for_each_cell(edges_[i], [&](std::size_t cell) { cell_edges_[fill[cell]++] = static_cast<std::uint32_t>(i); });
    }
  }

  // The bands: about one per edge, fewer when tall edges would span many.
  const double per_band = std::max(1.0, (band_entries_per_edge - 2.0) * nd * h / std::max(sum_dy, 1e-300));
  nb_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::min({2.0 * nd, per_band, double(max_bands)})), 1,
                                max_bands);
  by0_ = y0;
  bh_ = h / static_cast<double>(nb_);
  bands_.assign(nb_, Band{});
  std::vector<std::uint32_t> count(nb_ + 1, 0);
  const auto band_range = [&](const Edge& e) {
    const double lo = std::min<double>(e.start.y, e.end.y) - band_margin_;
    const double hi = std::max<double>(e.start.y, e.end.y) + band_margin_;
    return std::pair{cell_of(lo, by0_, bh_, nb_), cell_of(hi, by0_, bh_, nb_)};
  };
  for (const Edge& e : edges_) {
    const auto [b0, b1] = band_range(e);
    for (std::size_t b = b0; b <= b1; ++b) ++count[b + 1];
  }
  std::partial_sum(count.begin(), count.end(), count.begin());
  band_edges_.resize(count.back());
  {
    std::vector<std::uint32_t> fill(count.begin(), count.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const auto [b0, b1] = band_range(edges_[i]);
      for (std::size_t b = b0; b <= b1; ++b) band_edges_[fill[b]++] = static_cast<std::uint32_t>(i);
    }
  }
  band_x_max_.resize(band_edges_.size());
  for (std::size_t b = 0; b < nb_; ++b) {
    bands_[b] = Band{count[b], count[b + 1]};
    const auto first = band_edges_.begin() + count[b];
    const auto last = band_edges_.begin() + count[b + 1];
    std::sort(first, last, [&](std::uint32_t a, std::uint32_t c) {
      const float xa = edges_[a].x_max(), xc = edges_[c].x_max();
      return xa > xc || (xa == xc && a < c);
    });
    for (std::uint32_t k = count[b]; k < count[b + 1]; ++k) band_x_max_[k] = edges_[band_edges_[k]].x_max();
  }
}

float EdgeIndex::min_squared_distance(Point p, float stop_at, bool* stopped) const {
  if (stopped != nullptr) *stopped = false;
  float best = std::numeric_limits<float>::infinity();
  if (edges_.empty()) return best;
  if (++query_ == 0) {  // the marks wrapped: start them again
    std::fill(mark_.begin(), mark_.end(), 0);
    query_ = 1;
  }
  const double px = p.x, py = p.y;
  const double slack = slack_ + 1e-5 * (std::fabs(px) + std::fabs(py));
  const auto measure = [&](std::uint32_t id) {
    if (mark_[id] == query_) return;
    mark_[id] = query_;
    const Edge& e = edges_[id];
    // A lower bound of the true distance: the distance to the edge's box.
    const double dx = std::max({static_cast<double>(e.x_min()) - px, px - static_cast<double>(e.x_max()), 0.0});
    const double dy = std::max({static_cast<double>(e.y_min()) - py, py - static_cast<double>(e.y_max()), 0.0});
    if (beyond(std::sqrt(dx * dx + dy * dy), slack, best)) return;
    best = std::min(best, squared_distance(p, closest_point(e, p)));
  };
  // true once the search may stop early
  const auto visit = [&](std::size_t col, std::size_t row) {
    const std::size_t cell = row * nx_ + col;
    for (std::uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) {
      measure(cell_edges_[k]);
      if (best <= stop_at) return true;
    }
    return false;
  };
  const auto stop = [&] {
    if (stopped != nullptr) *stopped = true;
    return best;
  };
  const std::ptrdiff_t ci = static_cast<std::ptrdiff_t>(cell_of(px, gx0_, cw_, nx_));
  const std::ptrdiff_t cj = static_cast<std::ptrdiff_t>(cell_of(py, gy0_, ch_, ny_));
  const std::ptrdiff_t nx = static_cast<std::ptrdiff_t>(nx_), ny = static_cast<std::ptrdiff_t>(ny_);
  for (std::ptrdiff_t r = 0;; ++r) {
    const std::ptrdiff_t c0 = ci - r, c1 = ci + r, r0 = cj - r, r1 = cj + r;
    // the ring of cells at Chebyshev distance r, clipped to the grid
    for (std::ptrdiff_t c = std::max<std::ptrdiff_t>(c0, 0); c <= std::min(c1, nx - 1); ++c) {
      if (r0 >= 0 && visit(static_cast<std::size_t>(c), static_cast<std::size_t>(r0))) return stop();
      if (r > 0 && r1 < ny && visit(static_cast<std::size_t>(c), static_cast<std::size_t>(r1))) return stop();
    }
    for (std::ptrdiff_t row = std::max<std::ptrdiff_t>(r0 + 1, 0); row <= std::min(r1 - 1, ny - 1); ++row) {
      if (r > 0 && c0 >= 0 && visit(static_cast<std::size_t>(c0), static_cast<std::size_t>(row))) return stop();
      if (r > 0 && c1 < nx && visit(static_cast<std::size_t>(c1), static_cast<std::size_t>(row))) return stop();
    }
    // Every edge not measured yet lies wholly in cells outside the block
    // visited so far, so at least this far from p.
    double bound = std::numeric_limits<double>::infinity();
    if (c0 > 0) bound = std::min(bound, std::max(0.0, px - (gx0_ + static_cast<double>(c0) * cw_)));
    if (c1 < nx - 1) bound = std::min(bound, std::max(0.0, (gx0_ + static_cast<double>(c1 + 1) * cw_) - px));
    if (r0 > 0) bound = std::min(bound, std::max(0.0, py - (gy0_ + static_cast<double>(r0) * ch_)));
    if (r1 < ny - 1) bound = std::min(bound, std::max(0.0, (gy0_ + static_cast<double>(r1 + 1) * ch_) - py));
    if (std::isinf(bound) || beyond(bound, slack, best)) break;
  }
  return best;
}

bool EdgeIndex::contains(Point p) const {
  const Rect& bb = shape_.bbox;
  if (p.x < bb.x_min || p.x > bb.x_max || p.y < bb.y_min || p.y > bb.y_max) return false;
  const RayCast ray(p, bb);
  const Band band = bands_[cell_of(p.y, by0_, bh_, nb_)];
  std::size_t count = 0;
  // Edges ending left of p can neither cross the ray nor have a vertex on it.
  for (std::uint32_t k = band.begin; k < band.end && band_x_max_[k] >= p.x; ++k) {
    if (ray.counts(edges_[band_edges_[k]])) ++count;
  }
  return count % 2 == 1;
}

}  // namespace colvane
