/*
 * Turns tool groups, already in cut order, into the flat list of paths the blade follows. The
 * options come first, from the job and the driver. build_cut_list then finds the least feed
 * coordinate, extends each piece with its closing point and overcut, splits it into panels and
 * sorts the result by panel. panel_boundary_points uses the same offset, length and overcut but
 * only counts, so its answer is available before any path is split.
 */
#include "segment/cut_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "segment/overcut.hpp"
#include "segment/segment_polyline.hpp"
#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

std::optional<std::int64_t> panel_length(const PlotSettings& settings, std::uint32_t plu_per_inch) {
  if (!settings.segment_in) return std::nullopt;
  const double inches = *settings.segment_in;
  if (!std::isfinite(inches) || !(inches >= 1.0)) return std::nullopt;
  // The minimum of 1 keeps the length positive, because panel numbers are found by dividing by it.
  // One inch at 1016 units per inch gives 1016.
  return std::max<std::int64_t>(inches_to_plu(inches, plu_per_inch), 1);
}

double panel_walk(std::uint32_t plu_per_inch) {
  // At 1016 units per inch this gives 40 units.
  return static_cast<double>(plu_per_inch) * 0.03937007874015748;
}

CutListOptions cut_list_options(const PlotJob& job, const Driver& driver) {
  const std::uint32_t p = driver.geometry.plu_per_inch;
  CutListOptions options;
  options.feed = feed_axis_index(driver.geometry.feed_axis);
  options.panel_length = panel_length(job.settings, p);
  options.walk = panel_walk(p);
  options.overcut = overcut_length(job, p);
  return options;
}

std::int64_t least_feed(const std::vector<ToolGroup>& groups, Axis feed) {
  bool any = false;
  std::int64_t least = 0;
  for (const ToolGroup& group : groups) {
    for (const PlotPiece& piece : group.pieces) {
      for (const PlotterPoint& p : piece.points) {
        // The first point is taken whatever its value. Without the flag, a drawing from 100 to
        // 1500 would report the initial 0 instead of 100.
        if (!any || p[feed] < least) least = p[feed];
        any = true;
      }
    }
  }
  return least;
}

std::uint64_t panel_boundary_points(const std::vector<ToolGroup>& groups, const CutListOptions& options) {
  if (!options.panel_length || *options.panel_length <= 0) return 0;
  constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
  const Axis axis = options.feed;
  const double offset = static_cast<double>(least_feed(groups, axis));
  const double length = static_cast<double>(*options.panel_length);
  auto panel_of = [&](const PlotterPoint& p) {
    return saturate_to_i64(std::floor((static_cast<double>(p[axis]) - offset) / length));
  };
  std::uint64_t total = 0;
  auto add_edge = [&](const PlotterPoint& a, const PlotterPoint& b) {
    // The difference of two 64-bit panel numbers can need 65 bits, so it is taken in 128.
    const __int128 d = static_cast<__int128>(panel_of(b)) - panel_of(a);
    const __int128 crossings = d < 0 ? -d : d;
    // The count is compared with the room left before it is added, so the sum sticks at the
    // maximum instead of wrapping.
    total = crossings >= static_cast<__int128>(kSaturated - total)
                ? kSaturated
                : total + static_cast<std::uint64_t>(crossings);
  };
  for (const ToolGroup& group : groups) {
    for (const PlotPiece& piece : group.pieces) {
      const std::vector<PlotterPoint>& pts = piece.points;
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) add_edge(pts[i], pts[i + 1]);
      if (!piece.closed || pts.empty()) continue;
      PlotterPoint last = pts.front();
      add_edge(pts.back(), last);
      // The overcut starts again from the first point, so its edges are counted on top of the
      // outline's own, as build_cut_list will cut them.
      for (const PlotterPoint& p : overcut_points(pts, options.overcut)) {
        add_edge(last, p);
        last = p;
      }
    }
  }
  return total;
}

std::vector<CutEntry> build_cut_list(const std::vector<ToolGroup>& groups,
                                     const CutListOptions& options) {
  std::vector<CutEntry> entries;
  std::size_t pieces = 0;
  for (const ToolGroup& group : groups) pieces += group.pieces.size();
  entries.reserve(pieces);
  const std::int64_t offset = least_feed(groups, options.feed);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const PlotPiece& piece : groups[g].pieces) {
      std::vector<PlotterPoint> path = cut_path(piece.points, piece.closed, options.overcut);
      if (!options.panel_length) {
        entries.push_back(CutEntry{0, g, std::move(path)});
        continue;
      }
      if (!piece.closed && piece.reversed) {
        // Panels and run-ons fall where they would on the path as drawn; the
        // pieces are then cut backwards, in the direction the cut order chose.
        std::reverse(path.begin(), path.end());
        auto parts = segment_polyline(path, options.feed, offset, *options.panel_length, options.walk);
        // Undoing the reversal takes both steps: the parts are taken last to first and each part's
        // points are turned round. A run-on therefore ends up at the start of its part.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
          std::reverse(it->points.begin(), it->points.end());
          entries.push_back(CutEntry{it->panel, g, std::move(it->points)});
        }
        continue;
      }
      for (PanelPiece& part :
           segment_polyline(path, options.feed, offset, *options.panel_length, options.walk)) {
        entries.push_back(CutEntry{part.panel, g, std::move(part.points)});
      }
    }
  }
  if (options.panel_length) {
    // The sort must be stable: within one panel the entries keep their group order and cut order.
    // Two groups that each span panels 0 and 1 come out as 0, 0, 1, 1 with groups 0, 1, 0, 1.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CutEntry& a, const CutEntry& b) { return a.panel < b.panel; });
  }
  return entries;
}

}  // namespace zeft::plotter
