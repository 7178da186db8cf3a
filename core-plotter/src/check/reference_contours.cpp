/*
 * Rebuilds, from the transformed pieces, the list of cuts the stream is compared with. Each piece
 * becomes a finished path through cut_path and is repeated once per pass, then the border is added
 * around the box of all the pieces. Only after that is the whole list cut into panels, so overcuts
 * and border are split like everything else.
 */
#include "check/reference_contours.hpp"

#include <algorithm>

#include "segment/cut_list.hpp"
#include "segment/overcut.hpp"
#include "segment/segment_polyline.hpp"
#include "transform/plu_rounding.hpp"
#include "transform/weed_border.hpp"

namespace zeft::plotter {

std::uint32_t reference_passes(const PlotSettings& settings) {
  if (settings.multi_cut == 0) return 1;
  return std::min<std::uint32_t>(settings.multi_cut, 4);
}

std::vector<ReferenceContour> reference_contours(const std::vector<PlotPiece>& pieces,
                                                 const PlotJob& job, const Driver& driver) {
  const std::uint32_t plu = driver.geometry.plu_per_inch;
  const double overcut = overcut_length(job, plu);
  const std::uint32_t passes = reference_passes(job.settings);

  std::vector<ReferenceContour> refs;
  auto add = [&](const std::string& id, const std::vector<PlotterPoint>& points, bool closed) {
    const std::vector<PlotterPoint> path = cut_path(points, closed, overcut);
    for (std::uint32_t pass = 0; pass < passes; ++pass) refs.push_back(ReferenceContour{id, path});
  };
  for (const PlotPiece& piece : pieces) add(piece.id, piece.points, piece.closed);

  if (job.settings.weed_border) {
    bool any = false;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const PlotPiece& piece : pieces) {
      for (const PlotterPoint& p : piece.points) {
        // Starting the box from the first point, not from 0,0, keeps the origin from stretching
        // it.
        if (!any) {
          x0 = x1 = p.x;
          y0 = y1 = p.y;
          any = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
    }
    if (any) {
      const PlotPiece border =
          weed_border_rectangle(x0, y0, x1, y1, inches_to_plu(*job.settings.weed_border, plu));
      add(border.id, border.points, true);
    }
  }

  const auto length = panel_length(job.settings, plu);
  if (!length) return refs;
  const Axis feed = feed_axis_index(driver.geometry.feed_axis);
  bool any = false;
  // Panels are counted from the least feed position of all references, so a border that reaches
  // further back moves every panel edge.
  std::int64_t offset = 0;
  for (const ReferenceContour& r : refs) {
    for (const PlotterPoint& p : r.points) {
      if (!any || p[feed] < offset) offset = p[feed];
      any = true;
    }
  }
  std::vector<ReferenceContour> split;
  // One contour can give several references with the same id, one for each piece the panels cut it
  // into.
  for (const ReferenceContour& r : refs) {
    for (PanelPiece& part : segment_polyline(r.points, feed, offset, *length, panel_walk(plu))) {
      split.push_back(ReferenceContour{r.id, std::move(part.points)});
    }
  }
  return split;
}

}  // namespace zeft::plotter
