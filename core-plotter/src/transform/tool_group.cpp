/*
 * Assigns a tool to each piece from its colour and gathers the pieces by tool. group_by_tool asks
 * tool_of_colour, which searches the job's map and then the driver's, or, when colours do not
 * decide, gives the fixed tool of tool_for_colour. Map colours are normalised before each
 * comparison, so their entries may differ in case and outer blanks.
 */
#include "transform/tool_group.hpp"

#include <algorithm>
#include <utility>

namespace zeft::plotter {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr std::string_view kDefaultCutColour = "#009846";

}  // namespace

std::string normalise_colour(std::string_view colour) {
  std::size_t begin = 0;
  std::size_t end = colour.size();
  while (begin < end && is_blank(colour[begin])) ++begin;
  while (end > begin && is_blank(colour[end - 1])) --end;
  std::string out(colour.substr(begin, end - begin));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::uint32_t tool_for_colour(const Driver& driver) {
  for (const ToolMapEntry& entry : driver.tool_map) {
    if (normalise_colour(entry.colour) == kDefaultCutColour) return entry.tool;
  }
  return 1;
}

bool cutting_by_colour(const PlotSettings& settings, const Driver& driver) {
  return driver.capabilities.tools >= 2 && settings.cut_by_colour;
}

std::uint32_t tool_of_colour(std::string_view colour, const PlotSettings& settings,
                             const Driver& driver) {
  if (!cutting_by_colour(settings, driver)) return tool_for_colour(driver);
  const std::string wanted = normalise_colour(colour);
  for (const ToolAssign& entry : settings.tool_map) {
    // The first match ends the search, even with tool 0: the driver's map is not asked, and the
    // result is 1.
    if (normalise_colour(entry.colour) == wanted) return entry.tool == 0 ? 1 : entry.tool;
  }
  for (const ToolMapEntry& entry : driver.tool_map) {
    if (normalise_colour(entry.colour) == wanted) return entry.tool == 0 ? 1 : entry.tool;
  }
  return 1;
}

std::vector<ToolGroup> group_by_tool(std::vector<PlotPiece> pieces, const PlotSettings& settings,
                                     const Driver& driver) {
  std::vector<ToolGroup> groups;
  for (PlotPiece& piece : pieces) {
    const std::uint32_t tool = tool_of_colour(piece.colour, settings, driver);
    auto found = std::find_if(groups.begin(), groups.end(),
                              [tool](const ToolGroup& g) { return g.tool == tool; });
    if (found == groups.end()) {
      groups.push_back(ToolGroup{{}, tool});
      // push_back may reallocate and invalidate found, so it is taken again from the end.
      found = std::prev(groups.end());
    }
    // The tool was read from the colour above, before this move can empty the piece.
    found->pieces.push_back(std::move(piece));
  }
  return groups;
}

}  // namespace zeft::plotter
