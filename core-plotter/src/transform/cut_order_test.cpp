/*
 * Checks the cut order against small layouts worked out by hand and, for the nearest order,
 * against a plain scan over random layouts. Most tests build groups with piece() or box(), run
 * them through order() and compare lists of ids, in which a trailing "~" marks a piece whose
 * reversed flag is set. Tests that need the points or the flag itself call order_pieces directly.
 * The random layouts come from a fixed seed, so with the same standard library a failing round
 * comes back unchanged.
 */
#include "transform/cut_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace zeft::plotter {
namespace {

// An empty key falls back to the id, so in the serpentine order such pieces share a cluster only
// when id and copy agree. Points are taken as given; equal neighbours are not removed.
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

// Takes the groups by value, so that one layout can be ordered several times from the same
// starting list.
std::vector<Ids> order(std::vector<ToolGroup> groups, PlotSort sort, FeedAxis feed = FeedAxis::x) {
  order_pieces(groups, sort, feed);
  std::vector<Ids> out;
  for (const auto& g : groups) out.push_back(ids(g));
  return out;
}

// The pen starts at (0, 0). In the first case the end of "a" is 50 away and "b" 80, so "a" is cut
// backwards. In the swap case "home" trades places with "right", leaving "left" before "right";
// both are 100 away and the earlier place wins, whereas shifting would have put "right" first. In
// the last case the pen goes from (1000, 0) to (1000, 20), from where (0, 2) is nearer than (0,
// 1), hence "near-origin~".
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
  // Starts as true to tell toggling from setting: a toggle ends at false, while plain setting
  // would leave it true.
  groups[0].pieces[0].reversed = true;
  order_pieces(groups, PlotSort::nearest, FeedAxis::x);
  EXPECT_FALSE(groups[0].pieces[0].reversed);
  EXPECT_EQ(groups[0].pieces[0].points, (std::vector<PlotterPoint>{{3, 0}, {250, 5}, {500, 0}}));
}

// The nearest-neighbour order written the plain way: every step scans every
// piece left. The grid search must make the very same choices.
void scan_nearest(std::vector<ToolGroup>& groups) {
  // Has to round just as the ordering's own distance does, with 128-bit differences first and
  // doubles after. A more exact formula could see a difference where the ordering sees a tie, and
  // the two would then choose differently.
  auto distance = [](PlotterPoint a, PlotterPoint b) {
    const double dx = static_cast<double>(static_cast<__int128>(a.x) - b.x);
    const double dy = static_cast<double>(static_cast<__int128>(a.y) - b.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  PlotterPoint pen{0, 0};
  for (ToolGroup& group : groups) {
    std::vector<PlotPiece>& pieces = group.pieces;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      double best_distance = std::numeric_limits<double>::infinity();
      std::size_t best = i;
      bool reverse = false;
      for (std::size_t j = i; j < pieces.size(); ++j) {
        const double to_first = distance(pen, pieces[j].points.front());
        // The strict comparison settles ties: the earlier place keeps its lead, and a piece's
        // first point, looked at before its last, wins when both are equally far.
        if (to_first < best_distance) {
          best_distance = to_first;
          best = j;
          reverse = false;
        }
        if (!pieces[j].closed) {
          const double to_last = distance(pen, pieces[j].points.back());
          if (to_last < best_distance) {
            best_distance = to_last;
            best = j;
            reverse = true;
          }
        }
      }
      // A swap, not an erase and insert, because the places of the pieces left decide later ties.
      std::swap(pieces[i], pieces[best]);
      if (reverse) {
        std::reverse(pieces[i].points.begin(), pieces[i].points.end());
        pieces[i].reversed = !pieces[i].reversed;
      }
      pen = piece_end(pieces[i]);
    }
    if (!pieces.empty()) pen = piece_end(pieces.back());
  }
}

TEST(CutOrder, NearestMakesTheChoicesOfAFullScan) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Layout {
    const char* name;
    std::int64_t lo, hi;  // coordinates drawn from [lo, hi]
  } layouts[] = {
      {"a crowded square: many equal distances and shared ends", 0, 12},
      {"a sheet", -50'000, 400'000},
      {"a thin strip", 0, 3},  // x only; y is drawn from a wide range below
      {"the ends of the coordinate range", kMax - 40, kMax},
      {"both ends of the coordinate range", kMin, kMax},
  };
  std::mt19937_64 random(36);
  for (const Layout& layout : layouts) {
    for (int round = 0; round < 40; ++round) {
      // The layout is recognised by its text, so renaming it in the table without changing it here
      // would draw y from 0 to 3 as well.
      const bool strip = std::string_view(layout.name) == "a thin strip";
      auto coordinate = [&](std::int64_t lo, std::int64_t hi) {
        if (lo == kMin && hi == kMax) {
          // Mostly the extremes and zero, where differences need all 65 bits.
          const std::int64_t picks[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
          return picks[random() % 7];
        }
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
      };
      std::vector<ToolGroup> groups;
      const int group_count = 1 + static_cast<int>(random() % 3);
      int serial = 0;
      for (int g = 0; g < group_count; ++g) {
        ToolGroup group;
        group.tool = static_cast<std::uint32_t>(g + 1);
        // The first 20 rounds give groups of 0 to 11 pieces, the later ones 0 to 299, so empty
        // groups, which must leave the pen where it was, can occur too.
        const std::size_t n = random() % (round < 20 ? 12 : 300);
        for (std::size_t k = 0; k < n; ++k) {
          auto point = [&] {
            return PlotterPoint{coordinate(layout.lo, layout.hi),
                                strip ? coordinate(-2'000'000, 2'000'000) : coordinate(layout.lo, layout.hi)};
          };
          std::vector<PlotterPoint> points{point(), point()};
          if (random() % 4 == 0) points.push_back(point());
          group.pieces.push_back(piece("p" + std::to_string(serial++), std::move(points), random() % 2 == 0));
          group.pieces.back().reversed = random() % 5 == 0;
        }
        groups.push_back(std::move(group));
      }
      std::vector<ToolGroup> expected = groups;
      scan_nearest(expected);
      order_pieces(groups, PlotSort::nearest, FeedAxis::x);
      ASSERT_EQ(groups, expected) << layout.name << ", round " << round;
    }
  }
}

TEST(CutOrder, DatabaseHorizontalVertical) {
  // Centres: a (10, 5), b (10, 3), c (5, 100), d (10, 5).
  ToolGroup g{{piece("a", {{0, 0}, {20, 10}}), piece("b", {{0, 0}, {20, 6}}),
               piece("c", {{0, 100}, {10, 100}}), piece("d", {{20, 10}, {0, 0}})},
              1};
  EXPECT_EQ(order({g}, PlotSort::database), (std::vector<Ids>{{"a", "b", "c", "d"}}));
  // By x, c (5) leads and b precedes a and d on its smaller y; a and d have the same centre and
  // keep their given order. By y the sequence is 3, 5, 5, 100.
  EXPECT_EQ(order({g}, PlotSort::horizontal), (std::vector<Ids>{{"c", "b", "a", "d"}}));
  EXPECT_EQ(order({g}, PlotSort::vertical), (std::vector<Ids>{{"b", "a", "d", "c"}}));
  // X and Y are the machine's axes whatever the feed axis.
  EXPECT_EQ(order({g}, PlotSort::horizontal, FeedAxis::y), (std::vector<Ids>{{"c", "b", "a", "d"}}));
  // Tool groups are never reordered.
  EXPECT_EQ(order({ToolGroup{{piece("z", {{900, 0}, {901, 0}})}, 2}, g}, PlotSort::horizontal).front(),
            (Ids{"z"}));
}

// The nearest order is left out because it would reverse this piece: its last point is 3 from the
// origin, its first 500.
TEST(CutOrder, SinglePieceGroupsKeepOrderAndDirection) {
  for (PlotSort sort : {PlotSort::horizontal, PlotSort::vertical, PlotSort::serpentine, PlotSort::database}) {
    std::vector<ToolGroup> groups{ToolGroup{{piece("o", {{500, 0}, {3, 0}})}, 1}};
    order_pieces(groups, sort, FeedAxis::x);
    EXPECT_EQ(groups[0].pieces[0].points.front(), (PlotterPoint{500, 0})) << word(sort);
    EXPECT_FALSE(groups[0].pieces[0].reversed);
  }
}

// The coordinates are x, then y, whatever the feed axis; a test that feeds along Y must therefore
// pass the position across the roll first.
PlotPiece box(std::string id, std::int64_t f0, std::int64_t a0, std::int64_t size, std::string key = "",
              std::uint32_t copy = 0) {
  return piece(id, {{f0, a0}, {f0 + size, a0}, {f0 + size, a0 + size}, {f0, a0 + size}}, true, key, copy);
}

TEST(CutOrder, SerpentineRowsAlternateAcrossTheRoll) {
  // Feed centres 50, 60, 350, 360 with a band of 100: rows {p, q} and {r, s}.
  ToolGroup g{{box("r", 300, 0, 100), box("s", 310, 500, 100), box("q", 10, 500, 100), box("p", 0, 0, 100)}, 1};
  // The row opened at 50 takes 60 but not 350, which is 300 away. It rises across the roll, p at
  // 50 and q at 550; the next row falls, s at 550 before r at 50.
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"p", "q", "s", "r"}}));
  // With the feed along Y the rows run along X.
  ToolGroup t{{box("r", 0, 300, 100), box("s", 500, 310, 100), box("q", 500, 10, 100), box("p", 0, 0, 100)}, 1};
  EXPECT_EQ(order({t}, PlotSort::serpentine, FeedAxis::y), (std::vector<Ids>{{"p", "q", "s", "r"}}));
}

TEST(CutOrder, SerpentineKeepsEachPartCopyTogether) {
  // The middle feed extent, 100, is the band, so feed centres 25 and 50 share a row. The hood lies
  // between door-1 and door-2 of copy 0, yet must not be cut between them.
  ToolGroup g{{box("door-1", 0, 0, 100, "door"), box("hood", 0, 100, 50), box("door-2", 0, 400, 100, "door"),
               box("door-1", 0, 600, 100, "door", 1)},
              1};
  // Across centres: (door, 0) 250, hood 125, (door, 1) 650; one row.
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"hood", "door-1", "door-2", "door-1"}}));
}

// With a band of 0, b and c, both at feed 1, would fall into rows of their own and come out as b,
// c. The minimum of 1 keeps them in one row, which runs downwards: c at 205, then b at 5.
TEST(CutOrder, SerpentineBandIsAtLeastOneUnit) {
  // Every cluster has zero feed extent: clusters one unit apart along the feed are separate rows.
  ToolGroup g{{piece("a", {{0, 100}, {0, 110}}), piece("b", {{1, 0}, {1, 10}}), piece("c", {{1, 200}, {1, 210}})}, 1};
  EXPECT_EQ(order({g}, PlotSort::serpentine), (std::vector<Ids>{{"a", "c", "b"}}));
}

TEST(CutOrder, SerpentineSearchesFromTheFirstPointButTheNextGroupFromTheTrueEnd) {
  // If the pen moved to the end of u, (1000, 0), w would be only 5 away and come before v. The
  // shared key "other" puts y1 and y2 in one cluster, so the pen decides between them and not
  // their feed centres.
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
  // The x centre is -1.5, which rounding down would turn into -2.
  EXPECT_EQ(bbox_centre({{-3, 0}, {0, 5}}), (PlotterPoint{-1, 2}));  // towards zero
  std::vector<ToolGroup> groups{ToolGroup{{piece("a", {{0, 0}, {7, 3}}), piece("b", {{2, 9}, {1, 1}, {4, 4}})}, 1}};
  EXPECT_EQ(count_points(groups), 5u);
  EXPECT_EQ(max_along_axis(groups, 0, 0), 7);
  // The greatest y is 9, so a start of 100 comes back unchanged.
  EXPECT_EQ(max_along_axis(groups, 1, 100), 100);
}

}  // namespace
}  // namespace zeft::plotter
