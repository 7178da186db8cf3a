#include "transform/cut_order.hpp"

#include <gtest/gtest.h>

namespace zeft::plotter {
namespace {

PlotPiece piece(std::string id, std::vector<PlotterPoint> points, bool closed = false,
                std::string key = "", std::uint32_t copy = 0) {
  PlotPiece p;
  p.id = id;
  p.key = key.empty() ? id : key;
  p.points = std::move(points);
  p.closed = closed;
  p.copy = copy;
  p.contour = 0;
  return p;
}

std::vector<std::string> ids(const ToolGroup& g) {
  std::vector<std::string> out;
  for (const auto& p : g.pieces) out.push_back(p.id + (p.reversed ? "~" : ""));
  return out;
}

using Ids = std::vector<std::string>;

std::vector<Ids> order(std::vector<ToolGroup> groups, PlotSort sort, FeedAxis feed = FeedAxis::x) {
  order_pieces(groups, sort, feed);
  std::vector<Ids> out;
  for (const auto& g : groups) out.push_back(ids(g));
  return out;
}

TEST(CutOrder, Nearest) {
  struct Case {
    const char* name;
    std::vector<ToolGroup> groups;
    std::vector<Ids> expected;
  } cases[] = {
      {"open piece reversed when its end is nearer",
       {ToolGroup{{piece("b", {{80, 0}, {90, 0}, {90, 10}}, true), piece("a", {{100, 0}, {50, 0}})}, 1}},
       {{"a~", "b"}}},
      {"equal distances keep group order; equal ends do not reverse",
       {ToolGroup{{piece("p", {{0, 10}, {10, 0}}), piece("q", {{10, 0}, {0, 10}})}, 1}},
       {{"p", "q"}}},
      {"the chosen piece swaps places, it does not shift the others",
       {ToolGroup{{piece("right", {{100, 0}, {100, 5}}, true), piece("left", {{-100, 0}, {-100, 5}}, true),
                   piece("home", {{0, 0}, {0, 5}}, true)},
                  1}},
       {{"home", "left", "right"}}},
      {"closed pieces are never reversed",
       {ToolGroup{{piece("c", {{500, 0}, {500, 9}, {1, 1}}, true)}, 1}},
       {{"c"}}},
      {"a single open piece is reversed towards the pen",
       {ToolGroup{{piece("o", {{500, 0}, {3, 0}})}, 1}},
       {{"o~"}}},
      {"the next group starts where the last one ended",
       {ToolGroup{{piece("g1", {{0, 0}, {1000, 0}})}, 1},
        ToolGroup{{piece("near-origin", {{0, 1}, {0, 2}}), piece("near-end", {{1000, 10}, {1000, 20}})}, 2}},
       {{"g1"}, {"near-end", "near-origin~"}}},
  };
  for (auto& c : cases) EXPECT_EQ(order(c.groups, PlotSort::nearest), c.expected) << c.name;
}

TEST(CutOrder, NearestReversalFlipsPointsAndToggles) {
  std::vector<ToolGroup> groups{ToolGroup{{piece("o", {{500, 0}, {250, 5}, {3, 0}})}, 1}};
  groups[0].pieces[0].reversed = true;
  order_pieces(groups, PlotSort::nearest, FeedAxis::x);
  EXPECT_FALSE(groups[0].pieces[0].reversed);
  EXPECT_EQ(groups[0].pieces[0].points, (std::vector<PlotterPoint>{{3, 0}, {250, 5}, {500, 0}}));
}

TEST(CutOrder, DatabaseHorizontalVertical) {
  // Centres: a (10, 5), b (10, 3), c (5, 100), d (10, 5).
  ToolGroup g{{piece("a", {{0, 0}, {20, 10}}), piece("b", {{0, 0}, {20, 6}}),
               piece("c", {{0, 100}, {10, 100}}), piece("d", {{20, 10}, {0, 0}})},
              1};
  EXPECT_EQ(order({g}, PlotSort::database), (std::vector<Ids>{{"a", "b", "c", "d"}}));
  EXPECT_EQ(order({g}, PlotSort::horizontal), (std::vector<Ids>{{"c", "b", "a", "d"}}));
  EXPECT_EQ(order({g}, PlotSort::vertical), (std::vector<Ids>{{"b", "a", "d", "c"}}));
  // X and Y are the machine's axes whatever the feed axis.
  EXPECT_EQ(order({g}, PlotSort::horizontal, FeedAxis::y), (std::vector<Ids>{{"c", "b", "a", "d"}}));
  // Tool groups are never reordered.
  EXPECT_EQ(order({ToolGroup{{piece("z", {{900, 0}, {901, 0}})}, 2}, g}, PlotSort::horizontal).front(),
            (Ids{"z"}));
}

TEST(CutOrder, SinglePieceGroupsKeepOrderAndDirection) {
  for (PlotSort sort : {PlotSort::horizontal, PlotSort::vertical, PlotSort::serpentine, PlotSort::database}) {
    std::vector<ToolGroup> groups{ToolGroup{{piece("o", {{500, 0}, {3, 0}})}, 1}};
    order_pieces(groups, sort, FeedAxis::x);
    EXPECT_EQ(groups[0].pieces[0].points.front(), (PlotterPoint{500, 0})) << word(sort);
    EXPECT_FALSE(groups[0].pieces[0].reversed);
  }
}

PlotPiece box(std::string id, std::int64_t f0, std::int64_t a0, std::int64_t size, std::string key = "",
              std::uint32_t copy = 0) {
  return piece(id, {{f0, a0}, {f0 + size, a0}, {f0 + size, a0 + size}, {f0, a0 + size}}, true, key, copy);
}

TEST(CutOrder, SerpentineRowsAlternateAcrossTheRoll) {
  // Feed centres 50, 60, 350, 360 with a band of 100: rows {p, q} and {r, s}.
  ToolGroup g{{box("r", 300, 0, 100), box("s", 310, 500, 100), box("q", 10, 500, 100), box("p", 0, 0, 100)}, 1};
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"p", "q", "s", "r"}}));
  // With the feed along Y the rows run along X.
  ToolGroup t{{box("r", 0, 300, 100), box("s", 500, 310, 100), box("q", 500, 10, 100), box("p", 0, 0, 100)}, 1};
  EXPECT_EQ(order({t}, PlotSort::serpentine, FeedAxis::y), (std::vector<Ids>{{"p", "q", "s", "r"}}));
}

TEST(CutOrder, SerpentineKeepsEachPartCopyTogether) {
  ToolGroup g{{box("door-1", 0, 0, 100, "door"), box("hood", 0, 100, 50), box("door-2", 0, 400, 100, "door"),
               box("door-1", 0, 600, 100, "door", 1)},
              1};
  // Across centres: (door, 0) 250, hood 125, (door, 1) 650; one row.
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"hood", "door-1", "door-2", "door-1"}}));
}

TEST(CutOrder, SerpentineBandIsAtLeastOneUnit) {
  // Every cluster has zero feed extent: clusters one unit apart along the feed are separate rows.
  ToolGroup g{{piece("a", {{0, 100}, {0, 110}}), piece("b", {{1, 0}, {1, 10}}), piece("c", {{1, 200}, {1, 210}})}, 1};
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"a", "c", "b"}}));
}

TEST(CutOrder, SerpentineSearchesFromTheFirstPointButTheNextGroupFromTheTrueEnd) {
  std::vector<ToolGroup> groups{
      ToolGroup{{piece("u", {{50, 0}, {1000, 0}}, false, "part"), piece("w", {{1000, 5}, {1000, 50}}, false, "part"),
                 piece("v", {{60, 0}, {60, 50}}, false, "part")},
                1},
      ToolGroup{{piece("y1", {{0, 0}, {0, 10}}, false, "other"), piece("y2", {{1000, 60}, {1000, 90}}, false, "other")},
                2},
  };
  // Within the cluster the pen stands on the first point of u, so v (10 away) beats w.
  // The second group starts from where w ends, (1000, 50).
  EXPECT_EQ(order(groups, PlotSort::serpentine), (std::vector<Ids>{{"u", "v", "w"}, {"y2", "y1"}}));
}

TEST(CutOrder, CentreAndFolds) {
  EXPECT_EQ(bbox_centre({{-3, 0}, {0, 5}}), (PlotterPoint{-1, 2}));  // towards zero
  std::vector<ToolGroup> groups{ToolGroup{{piece("a", {{0, 0}, {7, 3}}), piece("b", {{2, 9}, {1, 1}, {4, 4}})}, 1}};
  EXPECT_EQ(count_points(groups), 5u);
  EXPECT_EQ(max_along_axis(groups, 0, 0), 7);
  EXPECT_EQ(max_along_axis(groups, 1, 100), 100);
}

}  // namespace
}  // namespace zeft::plotter
