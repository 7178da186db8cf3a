/*
 * Finds the bounds of every point in the tool groups, widens them by the margin and appends the
 * resulting rectangle as the last group. The bounds are taken at the time of the call, so points
 * added or moved later are not surrounded.
 */
#include "transform/weed_border.hpp"

#include <algorithm>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

PlotPiece weed_border_rectangle(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                std::int64_t y1, std::int64_t m) {
  PlotPiece piece;
  piece.id = std::string(kWeedBorderId);
  piece.key = std::string(kWeedBorderId);
  piece.colour = "#009846";
  // The empty contour is what is_weed_border tests.
  piece.contour = std::nullopt;
  piece.copy = 0;
  piece.closed = true;
  piece.reversed = false;
  // Bounds 100, 50, 300, 90 with margin 10 give (90, 40), (310, 40), (310, 100), (90, 100).
  piece.points = {
      {saturating_sub(x0, m), saturating_sub(y0, m)},
      {saturating_add(x1, m), saturating_sub(y0, m)},
      {saturating_add(x1, m), saturating_add(y1, m)},
      {saturating_sub(x0, m), saturating_add(y1, m)},
  };
  return piece;
}

std::optional<PlotPiece> weed_border_contour(const std::vector<ToolGroup>& groups,
                                             double margin_in, std::uint32_t plu_per_inch) {
  bool any = false;
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const ToolGroup& group : groups) {
    for (const PlotPiece& piece : group.pieces) {
      for (const PlotterPoint& p : piece.points) {
        // The first point seeds the bounds; starting from the zeros would pull the origin into the
        // box.
        if (!any) {
          x0 = x1 = p.x;
          y0 = y1 = p.y;
          any = true;
        } else {
          x0 = std::min(x0, p.x);
          x1 = std::max(x1, p.x);
          y0 = std::min(y0, p.y);
          y1 = std::max(y1, p.y);
        }
      }
    }
  }
  if (!any) return std::nullopt;
  return weed_border_rectangle(x0, y0, x1, y1, inches_to_plu(margin_in, plu_per_inch));
}

void add_weed_border(std::vector<ToolGroup>& groups, std::optional<double> weed_border_in,
                     const Driver& driver) {
  if (!weed_border_in) return;
  auto piece = weed_border_contour(groups, *weed_border_in, driver.geometry.plu_per_inch);
  if (!piece) return;
  // A second call would measure this border too and add a larger one.
  groups.push_back(ToolGroup{{std::move(*piece)}, tool_for_colour(driver)});
}

}  // namespace zeft::plotter
