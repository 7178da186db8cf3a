#include "transform/transform_job.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "transform/plu_rounding.hpp"
#include "transform/range_refusals.hpp"
#include "transform/tool_group.hpp"
#include "transform/weed_border.hpp"

namespace zeft::plotter {

namespace {

// Everything that places a job point on the machine, read once.
struct Mapping {
  double stride = 0;
  double at_y = 0;    // A: across position of the blank's top edge
  double height = 0;  // H: the blank's width across the roll
  double move_feed = 0;
  double move_across = 0;
  double plu = 0;  // P
  bool axis_swap = false;
  bool mirror = false;
  bool flip = false;  // exactly one of flip_across and toward-operator
  OriginCorner corner = OriginCorner::lower_left;
  bool feed_is_x = true;
};

// Unrounded plotter coordinates of one point of copy `copy`.
struct RawPoint {
  double x = 0;
  double y = 0;
};

RawPoint map_point(const Mapping& m, const JobPoint& pt, std::uint32_t copy) {
  // Copy 0 is not shifted at all (an infinite stride must not turn it into NaN).
  double x1 = copy == 0 ? pt[0] : pt[0] + static_cast<double>(copy) * m.stride;
  double y1 = pt[1];
  if (m.axis_swap) {
    const double sx = y1 - m.at_y;
    const double sy = x1 + m.at_y;
    x1 = sx;
    y1 = sy;
  }
  if (m.mirror) y1 = 2.0 * m.at_y + m.height - y1;
  double a = y1 + m.move_across - m.at_y;
  if (m.flip) a = m.height - a;
  switch (m.corner) {
    case OriginCorner::lower_left: break;
    case OriginCorner::lower_right: a = m.height - a; break;
    case OriginCorner::centre: a = a - m.height / 2.0; break;
    case OriginCorner::upper_left:
    case OriginCorner::upper_right: break;  // refused before any point is mapped
  }
  const double f = x1 + m.move_feed;
  const double x = m.feed_is_x ? f : a;
  const double y = m.feed_is_x ? a : f;
  return {x * m.plu, y * m.plu};
}

bool is_finite(const RawPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PlotterPoint round_point(const RawPoint& p) { return {round_plu(p.x), round_plu(p.y)}; }

// Start rotation of a closed contour: the extreme point asked for, first among equals.
std::vector<JobPoint> rotated_points(const Contour& contour, PlotStartPoint start) {
  std::vector<JobPoint> pts = contour.points;
  if (!contour.closed || pts.size() < 3 || start == PlotStartPoint::current) return pts;
  std::size_t best = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const JobPoint& p = pts[i];
    const JobPoint& b = pts[best];
    bool better = false;
    switch (start) {
      case PlotStartPoint::bottom: better = p[1] > b[1]; break;
      case PlotStartPoint::top: better = p[1] < b[1]; break;
      case PlotStartPoint::left: better = p[0] < b[0]; break;
      case PlotStartPoint::right: better = p[0] > b[0]; break;
      case PlotStartPoint::current: break;
    }
    if (better) best = i;
  }
  std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(best), pts.end());
  return pts;
}

// Merge consecutive equal points, then drop a closing point that repeats the first.
void clean_up(std::vector<PlotterPoint>& pts, bool closed) {
  std::vector<PlotterPoint> out;
  out.reserve(pts.size());
  for (const PlotterPoint& p : pts) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  if (closed && out.size() >= 2 && out.back() == out.front()) out.pop_back();
  pts = std::move(out);
}

// Every per-coordinate step of the mapping is monotone in the copy number, so each
// test below holds for a prefix or a suffix of the copies: the first copy for which
// it holds is copy 0, none, or found by bisection.
template <typename Pred>
std::optional<std::uint32_t> first_copy_where(std::uint32_t copies, Pred pred) {
  if (pred(0u)) return 0u;
  if (copies < 2 || !pred(copies - 1)) return std::nullopt;
  std::uint32_t lo = 0;           // pred false
  std::uint32_t hi = copies - 1;  // pred true
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// Position of a point in the order the transform or a range check visits it.
struct Visit {
  std::uint32_t copy = 0;
  std::size_t contour = 0;  // order of the contour within its group (or the job)
  std::size_t point = 0;
  bool operator<(const Visit& o) const {
    if (copy != o.copy) return copy < o.copy;
    if (contour != o.contour) return contour < o.contour;
    return point < o.point;
  }
};

// The first point, in transform order over every copy, whose plotter coordinates
// are not finite.
std::optional<PlotError> first_non_finite(const Mapping& m, const std::vector<Contour>& contours,
                                          const std::vector<std::vector<JobPoint>>& rotated,
                                          std::uint32_t copies) {
  std::optional<Visit> first;
  for (std::size_t i = 0; i < rotated.size(); ++i) {
    for (std::size_t j = 0; j < rotated[i].size(); ++j) {
      const JobPoint& pt = rotated[i][j];
      auto c = first_copy_where(copies, [&](std::uint32_t copy) {
        return !is_finite(map_point(m, pt, copy));
      });
      if (!c) continue;
      const Visit v{*c, i, j};
      if (!first || v < *first) first = v;
    }
  }
  if (!first) return std::nullopt;
  const RawPoint raw = map_point(m, rotated[first->contour][first->point], first->copy);
  return non_finite_refusal(contours[first->contour].id, raw.x, raw.y);
}

// The range checks of the compiler, worked out for all copies without laying them
// out: tool groups in the order they will form, copy-major pieces inside each,
// then the weed border, then the reach of the bounds.
std::optional<PlotError> copies_range_refusal(const PlotJob& job, const Driver& driver,
                                              const Mapping& m,
                                              const std::vector<std::vector<JobPoint>>& rotated,
                                              const std::vector<bool>& kept,
                                              std::uint32_t copies) {
  const auto& contours = job.contours;
  std::vector<std::uint32_t> tool_of(contours.size(), 0);
  std::vector<std::uint32_t> group_tools;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (!kept[i]) continue;
    tool_of[i] = tool_of_colour(contours[i].colour, job.settings, driver);
    if (std::find(group_tools.begin(), group_tools.end(), tool_of[i]) == group_tools.end()) {
      group_tools.push_back(tool_of[i]);
    }
  }

  const auto limit = driver.limits.max_coordinate_plu;
  auto at = [&](std::size_t i, std::size_t j, std::uint32_t c) {
    return round_point(map_point(m, rotated[i][j], c));
  };

  for (std::uint32_t tool : group_tools) {
    std::optional<Visit> first;
    for (std::size_t i = 0; i < contours.size(); ++i) {
      if (!kept[i] || tool_of[i] != tool) continue;
      for (std::size_t j = 0; j < rotated[i].size(); ++j) {
        std::optional<std::uint32_t> c;
        auto consider = [&](std::optional<std::uint32_t> found) {
          if (found && (!c || *found < *c)) c = found;
        };
        consider(first_copy_where(copies, [&](std::uint32_t k) { return at(i, j, k).x < 0; }));
        consider(first_copy_where(copies, [&](std::uint32_t k) { return at(i, j, k).y < 0; }));
        if (limit) {
          consider(first_copy_where(copies, [&](std::uint32_t k) { return at(i, j, k).x > *limit; }));
          consider(first_copy_where(copies, [&](std::uint32_t k) { return at(i, j, k).y > *limit; }));
        }
        if (!c) continue;
        const Visit v{*c, i, j};
        if (!first || v < *first) first = v;
      }
    }
    if (first) {
      return point_range_refusal(contours[first->contour].id,
                                 at(first->contour, first->point, first->copy), driver);
    }
  }

  // Each coordinate is monotone in the copy number, so its extremes lie in the
  // first or the last copy.
  std::optional<PlotBounds> bounds;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (!kept[i]) continue;
    for (std::size_t j = 0; j < rotated[i].size(); ++j) {
      for (std::uint32_t c : {0u, copies - 1}) {
        const PlotterPoint p = at(i, j, c);
        if (!bounds) {
          bounds = PlotBounds{p.x, p.y, p.x, p.y};
        } else {
          bounds->include(p);
        }
      }
    }
  }
  if (!bounds) return std::nullopt;

  if (job.settings.weed_border) {
    const PlotPiece border = weed_border_rectangle(
        bounds->min_x, bounds->min_y, bounds->max_x, bounds->max_y,
        inches_to_plu(*job.settings.weed_border, driver.geometry.plu_per_inch));
    for (const PlotterPoint& p : border.points) {
      if (auto refusal = point_range_refusal(border.id, p, driver)) return refusal;
    }
    for (const PlotterPoint& p : border.points) bounds->include(p);
  }
  return reach_refusal(*bounds, job.blank, driver);
}

}  // namespace

std::expected<TransformedJob, PlotError> transform_job(const PlotJob& job, const Driver& driver) {
  const PlotSettings& settings = job.settings;
  const auto& contours = job.contours;

  std::vector<std::vector<JobPoint>> rotated;
  rotated.reserve(contours.size());
  bool any_point = false;
  for (const Contour& contour : contours) {
    rotated.push_back(rotated_points(contour, settings.start_point));
    any_point = any_point || !contour.points.empty();
  }

  const OriginCorner corner = driver.geometry.origin.corner;
  if (any_point && (corner == OriginCorner::upper_left || corner == OriginCorner::upper_right)) {
    return std::unexpected(plot_error_new(PlotErrorKind::UNSUPPORTED_ORIGIN,
                                          "an upper origin corner has no datum on a roll of "
                                          "indefinite length"));
  }

  double least_x = std::numeric_limits<double>::infinity();
  double greatest_x = -std::numeric_limits<double>::infinity();
  for (const auto& pts : rotated) {
    for (const JobPoint& p : pts) {
      if (std::isnan(p[0])) continue;
      least_x = std::min(least_x, p[0]);
      greatest_x = std::max(greatest_x, p[0]);
    }
  }
  TransformedJob out;
  out.copy_stride_in = std::isfinite(least_x) ? (greatest_x - least_x) + 1.0 : 0.0;

  Mapping m;
  m.stride = out.copy_stride_in;
  m.at_y = job.blank.at_y_in;
  m.height = job.blank.height_in;
  m.move_feed = settings.move_offset_in[0];
  m.move_across = settings.move_offset_in[1];
  m.plu = static_cast<double>(driver.geometry.plu_per_inch);
  m.axis_swap = settings.axis_swap;
  m.mirror = settings.mirror;
  m.flip = (driver.geometry.origin.across_positive == AcrossPositive::toward_operator) !=
           driver.geometry.flip_across;
  m.corner = corner;
  m.feed_is_x = driver.geometry.feed_axis == FeedAxis::x;

  const std::uint32_t copies = settings.copies == 0 ? 1 : settings.copies;

  if (auto refusal = first_non_finite(m, contours, rotated, copies)) {
    return std::unexpected(std::move(*refusal));
  }

  auto make_piece = [&](std::size_t i, std::uint32_t copy) {
    PlotPiece piece;
    const Contour& contour = contours[i];
    piece.id = contour.id;
    piece.key = contour.part.empty() ? contour.id : contour.part;
    piece.colour = contour.colour;
    piece.contour = i;
    piece.copy = copy;
    piece.closed = contour.closed;
    piece.reversed = false;
    piece.points.reserve(rotated[i].size());
    for (const JobPoint& pt : rotated[i]) piece.points.push_back(round_point(map_point(m, pt, copy)));
    clean_up(piece.points, contour.closed);
    return piece;
  };

  // Copy 0 decides which contours are cut at all.
  std::vector<PlotPiece> first_copy;
  std::vector<bool> kept(contours.size(), false);
  std::uint64_t points_per_copy = 0;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    PlotPiece piece = make_piece(i, 0);
    if (piece.points.size() < 2) {
      out.dropped.push_back(DroppedContour{contours[i].id, piece.points.size()});
      continue;
    }
    kept[i] = true;
    points_per_copy += piece.points.size();
    first_copy.push_back(std::move(piece));
  }

  if (copies > 1) {
    if (auto refusal = copies_range_refusal(job, driver, m, rotated, kept, copies)) {
      return std::unexpected(std::move(*refusal));
    }
    const std::uint64_t total = points_per_copy * copies;
    if (total > kMaxLaidOutPoints) {
      return std::unexpected(plot_error_new(
          PlotErrorKind::COORDINATE_RANGE,
          fmt::format("the job asks for {} copies of {} points, {} points in all, and one job "
                      "lays out at most {}",
                      copies, points_per_copy, total, kMaxLaidOutPoints)));
    }
  }

  out.pieces.reserve(first_copy.size() * copies);
  for (PlotPiece& piece : first_copy) out.pieces.push_back(std::move(piece));
  for (std::uint32_t copy = 1; copy < copies; ++copy) {
    for (std::size_t i = 0; i < contours.size(); ++i) {
      if (!kept[i]) continue;
      PlotPiece piece = make_piece(i, copy);
      if (piece.points.size() >= 2) out.pieces.push_back(std::move(piece));
    }
  }
  return out;
}

}  // namespace zeft::plotter
