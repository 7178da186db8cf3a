/*
 * Checks which tool a piece gets from its colour, how pieces gather into groups, and how the weed
 * border joins those groups. Pieces are built by hand, without running the transform, so the
 * expected tools and coordinates follow from the maps and points in each test. Group order is
 * compared as well as membership.
 */
#include "transform/tool_group.hpp"

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"
#include "transform/weed_border.hpp"

namespace zeft::plotter {
namespace {

PlotPiece piece(std::string id, std::string colour, std::vector<PlotterPoint> points = {{0, 0}, {10, 0}}) {
  PlotPiece p;
  p.id = id;
  p.key = id;
  p.colour = std::move(colour);
  p.points = std::move(points);
  p.contour = 0;
  return p;
}

std::vector<std::uint32_t> tools(const std::vector<ToolGroup>& groups) {
  std::vector<std::uint32_t> out;
  for (const auto& g : groups) out.push_back(g.tool);
  return out;
}

TEST(ToolGroups, SingleToolMachineUsesTheDefaultColoursTool) {
  Driver d = test::fixture_driver();
  PlotSettings s;
  s.cut_by_colour = true;  // ignored on a one-tool machine
  EXPECT_EQ(tools(group_by_tool({piece("a", "#ff0000"), piece("b", "#00ff00")}, s, d)),
            (std::vector<std::uint32_t>{1}));
  d.tool_map = {ToolMapEntry{"#ff0000", 5, ""}, ToolMapEntry{" #009846 ", 3, "knife"}};
  // Red's tool 5 is passed over although piece a is red: without cutting by colour both pieces
  // take the default colour's tool, found despite the blanks in its entry.
  const auto groups = group_by_tool({piece("a", "#ff0000"), piece("b", "#00ff00")}, s, d);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].tool, 3u);
  EXPECT_EQ(groups[0].pieces.size(), 2u);
}

TEST(ToolGroups, CuttingByColour) {
  Driver d = test::fixture_driver();
  d.capabilities.tools = 3;
  // Red stands in both maps: the job's 2 must hide this 9.
  d.tool_map = {ToolMapEntry{"#0000ff", 3, ""}, ToolMapEntry{"#ff0000", 9, ""}};
  PlotSettings s;
  s.cut_by_colour = true;
  s.tool_map = {ToolAssign{"#FF0000", 2}, ToolAssign{"#00ff00", 0}};
  struct Case {
    const char* colour;
    std::uint32_t tool;
  } cases[] = {
      {" #Ff0000\t", 2},  // blanks and letter case do not matter; the job's map wins
      {"#00ff00", 1},     // tool 0 counts as 1
      {"#0000FF", 3},     // the driver's map
      {"#f00", 1},        // a short form is another text
      {"", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_of_colour(c.colour, s, d), c.tool) << c.colour;

  const auto groups = group_by_tool(
      {piece("a", "#0000ff"), piece("b", "#ff0000"), piece("c", "#0000ff"), piece("d", "x")}, s, d);
  // a opens the group of tool 3 and b that of tool 2; c joins a, and the unmapped "x" of d falls
  // to tool 1.
  EXPECT_EQ(tools(groups), (std::vector<std::uint32_t>{3, 2, 1}));
  ASSERT_EQ(groups[0].pieces.size(), 2u);
  EXPECT_EQ(groups[0].pieces[0].id, "a");
  EXPECT_EQ(groups[0].pieces[1].id, "c");
}

TEST(WeedBorder, RectangleAroundEverythingCutLastWithTheDefaultTool) {
  Driver d = test::fixture_driver();
  d.tool_map = {ToolMapEntry{"#009846", 4, ""}};
  std::vector<ToolGroup> groups{
      ToolGroup{{piece("a", "", {{100, 200}, {300, 250}})}, 4},
      ToolGroup{{piece("b", "", {{50, 400}, {120, 210}})}, 2},
  };
  add_weed_border(groups, 0.25, d);  // 254 units
  // The border gets a third group of its own even though tool 4 already has one, which keeps it
  // last.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].tool, 4u);
  const PlotPiece& border = groups[2].pieces.at(0);
  EXPECT_EQ(border.id, "weed-border");
  EXPECT_EQ(border.key, "weed-border");
  EXPECT_EQ(border.colour, "#009846");
  EXPECT_TRUE(border.closed);
  EXPECT_TRUE(is_weed_border(border));
  // The points span x 50 to 300 and y 200 to 400; 254 units outwards give -204 to 554 and -54 to
  // 654.
  EXPECT_EQ(border.points, (std::vector<PlotterPoint>{{-204, -54}, {554, -54}, {554, 654}, {-204, 654}}));

  std::vector<ToolGroup> none;
  add_weed_border(none, 0.25, d);
  EXPECT_TRUE(none.empty());
  std::vector<ToolGroup> not_asked{ToolGroup{{piece("a", "")}, 1}};
  add_weed_border(not_asked, std::nullopt, d);
  EXPECT_EQ(not_asked.size(), 1u);
  // A border of 0 still surrounds the job.
  add_weed_border(not_asked, 0.0, d);
  ASSERT_EQ(not_asked.size(), 2u);
  EXPECT_EQ(not_asked[1].pieces[0].points.front(), (PlotterPoint{0, 0}));
}

}  // namespace
}  // namespace zeft::plotter
