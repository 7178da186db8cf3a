#pragma once
// In which order, and in which direction, the pieces of each tool group are cut.
// Tool groups keep their order; the knife's position after one group is where the
// next group's ordering starts.

#include <cstdint>
#include <vector>

#include "driver/driver.hpp"
#include "job/plot_settings.hpp"
#include "transform/plot_piece.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

// Orders each group in place by `sort`. "nearest" may reverse open pieces and
// toggles their `reversed` flag; the other orders never reverse.
void order_pieces(std::vector<ToolGroup>& groups, PlotSort sort, FeedAxis feed_axis);

// Centre of the bounding box; integer halves round towards zero.
PlotterPoint bbox_centre(const std::vector<PlotterPoint>& points);

// Where the knife is after cutting the piece: its last point when open, its first
// point when closed.
PlotterPoint piece_end(const PlotPiece& piece);

// Total number of points of every piece of every group.
std::uint64_t count_points(const std::vector<ToolGroup>& groups);

// The greatest coordinate along `axis` over every point of every piece, starting
// from `start`.
std::int64_t max_along_axis(const std::vector<ToolGroup>& groups, Axis axis, std::int64_t start);

}  // namespace zeft::plotter
