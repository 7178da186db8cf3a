#pragma once
// The weeding border: one rectangle around everything the job cuts, so the waste
// film can be lifted in one piece. It is cut last, with the default tool.

#include <optional>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "transform/plot_piece.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

inline constexpr std::string_view kWeedBorderId = "weed-border";

// The rectangle `margin_in` outside the bounds of every point of every group:
// closed, id and key "weed-border", colour "#009846", no contour index, copy 0.
// Absent when the groups hold no point.
std::optional<PlotPiece> weed_border_contour(const std::vector<ToolGroup>& groups,
                                             double margin_in, std::uint32_t plu_per_inch);

// The same rectangle from bounds already known (least X, least Y, greatest X,
// greatest Y) and a margin in plotter units.
PlotPiece weed_border_rectangle(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                std::int64_t y1, std::int64_t margin_plu);

// When the job asks for a weed border and there is something to surround, the
// rectangle is appended as a group of its own with `tool_for_colour`.
void add_weed_border(std::vector<ToolGroup>& groups, std::optional<double> weed_border_in,
                     const Driver& driver);

// True for the piece that `weed_border_contour` makes.
inline bool is_weed_border(const PlotPiece& piece) { return !piece.contour.has_value(); }

}  // namespace zeft::plotter
