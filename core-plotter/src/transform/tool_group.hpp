#pragma once
// Which tool cuts each piece, and the pieces grouped by tool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "job/plot_settings.hpp"
#include "transform/plot_piece.hpp"

namespace zeft::plotter {

// The pieces cut with one tool. Groups stand in the order in which their tool
// first occurs among the pieces; pieces keep their transform order.
struct ToolGroup {
  std::vector<PlotPiece> pieces;
  std::uint32_t tool = 1;

  bool operator==(const ToolGroup&) const = default;
};

// A colour as tool maps compare it: surrounding blanks removed, ASCII lower case.
std::string normalise_colour(std::string_view colour);

// The tool of the driver's tool map entry for "#009846" (the default cut colour),
// 1 when the map has none. Every piece gets it when the job does not cut by colour.
std::uint32_t tool_for_colour(const Driver& driver);

// Cutting by colour applies on a machine with at least two tools when the job asks for it.
bool cutting_by_colour(const PlotSettings& settings, const Driver& driver);

// The tool a piece of this colour is cut with: the job's tool map, then the
// driver's, then tool 1 (a mapped tool 0 counts as 1); `tool_for_colour` when the
// job does not cut by colour.
std::uint32_t tool_of_colour(std::string_view colour, const PlotSettings& settings,
                             const Driver& driver);

std::vector<ToolGroup> group_by_tool(std::vector<PlotPiece> pieces, const PlotSettings& settings,
                                     const Driver& driver);

}  // namespace zeft::plotter
