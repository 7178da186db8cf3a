/*
 * Splits a polyline into pieces that each lie in one panel, apart from their run-ons. Points are
 * first inserted where edges cross boundaries, then neighbouring edges in the same panel are
 * gathered into runs of point indices, and each run is copied out with a short walk into what
 * follows. A closed path that begins and ends in one panel has those two runs joined. Pieces
 * follow the direction of travel, so panel numbers may fall or repeat.
 */
#include "segment/segment_polyline.hpp"

#include <cmath>
#include <limits>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

double edge_length(PlotterPoint a, PlotterPoint b) {
  // Coordinates of opposite sign can differ by more than 64 bits hold, so the subtraction is done
  // in 128.
  const double dx = static_cast<double>(static_cast<__int128>(b.x) - a.x);
  const double dy = static_cast<double>(static_cast<__int128>(b.y) - a.y);
  return std::sqrt(dx * dx + dy * dy);
}

std::int64_t clamp_i128(__int128 v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

struct Panels {
  Axis axis;
  std::int64_t offset;
  std::int64_t length;

  std::int64_t of_coordinate(double value) const {
    // Rounding is downwards even for negative values: with offset 0 and length 1000, -1 falls in
    // panel -1 and 1000 in panel 1. The length must be positive, which segment_polyline checks
    // first.
    return saturate_to_i64(std::floor((value - static_cast<double>(offset)) /
                                      static_cast<double>(length)));
  }
  // An edge belongs to the panel of its middle.
  std::int64_t of_edge(PlotterPoint a, PlotterPoint b) const {
    // After insertion, an edge from 0 to 1000 has its middle at 500 and belongs to panel 0,
    // although its end point alone would give panel 1.
    const double sum = static_cast<double>(static_cast<__int128>(a[axis]) + b[axis]);
    return of_coordinate(sum * 0.5);
  }
};

// The polyline with a point inserted wherever an edge crosses a panel boundary.
std::vector<PlotterPoint> with_boundary_points(const std::vector<PlotterPoint>& points,
                                               const Panels& panels) {
  const Axis axis = panels.axis;
  const Axis other = axis == 0 ? 1 : 0;
  std::vector<PlotterPoint> h;
  h.reserve(points.size());
  h.push_back(points.front());
  auto append = [&h](PlotterPoint p) {
    if (!(h.back() == p)) h.push_back(p);
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const PlotterPoint p = points[i];
    const PlotterPoint q = points[i + 1];
    const double u = static_cast<double>(p[axis]);
    const double v = static_cast<double>(q[axis]);
    if (u != v) {
      const std::int64_t j = panels.of_coordinate(u);
      const std::int64_t w = panels.of_coordinate(v);
      auto cross = [&](std::int64_t k) {
        const std::int64_t f = clamp_i128(static_cast<__int128>(k) * panels.length + panels.offset);
        const double t = (static_cast<double>(f) - u) / (v - u);
        // A boundary at either end of the edge needs no new point, since the vertex is already
        // there.
        if (t <= 0 || t >= 1) return;
        PlotterPoint np;
        np[axis] = f;
        const double po = static_cast<double>(p[other]);
        const double qo = static_cast<double>(q[other]);
        // From (0, 0) to (1500, 3), the boundary at 1000 has t = 2/3, so the other coordinate is
        // 2.
        np[other] = round_plu(po + t * (qo - po));
        append(np);
      };
      if (w > j) {
        for (std::int64_t k = j + 1; k <= w; ++k) {
          cross(k);
          // Leaving here keeps the increment from overflowing when the last panel number is the
          // largest 64-bit value.
          if (k == std::numeric_limits<std::int64_t>::max()) break;
        }
      } else if (w < j) {
        // Going down, the boundaries are met from the start of panel j to the start of panel w +
        // 1. From 2500 to 100 that is 2000 and then 1000, the order of travel.
        for (std::int64_t k = j; k >= w + 1; --k) cross(k);
      }
    }
    append(q);
  }
  return h;
}

// Neighbouring runs share a point: the last index of one is the first of the next.
struct Run {
  std::int64_t panel;
  std::size_t first;  // first point index in h
  std::size_t last;   // last point index in h
};

}  // namespace

std::vector<PlotterPoint> walk_along(const std::vector<PlotterPoint>& path, std::size_t start,
                                     double distance) {
  std::vector<PlotterPoint> out;
  if (!(distance > 0)) return out;
  for (std::size_t i = start; distance > 0 && i + 1 < path.size(); ++i) {
    const PlotterPoint a = path[i];
    const PlotterPoint b = path[i + 1];
    const double m = edge_length(a, b);
    // A distance equal to the edge length stops at the edge's end. If the path runs out first, the
    // walk simply ends at its last point.
    if (m >= distance) {
      const double t = distance / m;
      const PlotterPoint p{
          round_plu(static_cast<double>(a.x) + t * static_cast<double>(static_cast<__int128>(b.x) - a.x)),
          round_plu(static_cast<double>(a.y) + t * static_cast<double>(static_cast<__int128>(b.y) - a.y))};
      if (!(p == a)) out.push_back(p);
      break;
    }
    out.push_back(b);
    distance -= m;
  }
  return out;
}

std::vector<PanelPiece> segment_polyline(const std::vector<PlotterPoint>& points, Axis axis,
                                         std::int64_t offset, std::int64_t length, double walk) {
  if (points.size() < 2 || length <= 0) return {PanelPiece{points, 0}};
  const Panels panels{axis, offset, length};

  const std::vector<PlotterPoint> h = with_boundary_points(points, panels);
  // Repeated points are merged in h, so a path that never moves shrinks to one point and has no
  // edge to take a panel from.
  if (h.size() <= 1) {
    return {PanelPiece{points, panels.of_coordinate(static_cast<double>(points.front()[axis]))}};
  }

  std::vector<Run> runs;
  for (std::size_t i = 0; i + 1 < h.size(); ++i) {
    const std::int64_t panel = panels.of_edge(h[i], h[i + 1]);
    if (!runs.empty() && runs.back().panel == panel) {
      runs.back().last = i + 1;
    } else {
      runs.push_back(Run{panel, i, i + 1});
    }
  }
  // The original points are returned rather than h, so repeated points in an undivided path
  // survive.
  if (runs.size() == 1) return {PanelPiece{points, runs.front().panel}};

  const std::size_t end = h.size() - 1;
  auto run_piece = [&](const Run& run) {
    PanelPiece piece;
    piece.panel = run.panel;
    piece.points.assign(h.begin() + static_cast<std::ptrdiff_t>(run.first),
                        h.begin() + static_cast<std::ptrdiff_t>(run.last) + 1);
    // The run that ends the path has nothing beyond it to run on to.
    if (run.last != end) {
      for (const PlotterPoint& p : walk_along(h, run.last, walk)) piece.points.push_back(p);
    }
    return piece;
  };

  std::vector<PanelPiece> out;
  const bool closed_path = points.front() == points.back();
  // Adjacent runs differ in panel, so the first and last can only match from three runs up. An
  // overcut normally leaves the path ending away from its start, and then the two runs stay
  // separate.
  if (closed_path && runs.size() >= 3 && runs.front().panel == runs.back().panel) {
    // The path starts and ends in the same panel: cut that panel's two ends as one.
    const Run& first = runs.front();
    const Run& last = runs.back();
    PanelPiece joined;
    joined.panel = first.panel;
    joined.points.assign(h.begin() + static_cast<std::ptrdiff_t>(last.first), h.end());
    // Copying starts at the second point because the first equals the last point of h, which is
    // already in the joined piece.
    joined.points.insert(joined.points.end(), h.begin() + 1,
                         h.begin() + static_cast<std::ptrdiff_t>(first.last) + 1);
    for (const PlotterPoint& p : walk_along(h, first.last, walk)) joined.points.push_back(p);
    out.push_back(std::move(joined));
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) out.push_back(run_piece(runs[r]));
    return out;
  }
  for (const Run& run : runs) out.push_back(run_piece(run));
  return out;
}

}  // namespace zeft::plotter
