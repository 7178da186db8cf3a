/*
 * Checks the splitting of single polylines, mainly through a table of paths with the exact pieces,
 * panel numbers and run-on points expected. Nearly all cases use the seg helper, which fixes the
 * feed axis, panel length and run-on, so an expected point can be worked out from the input alone.
 * walk_along is tested separately, because its stopping and rounding rules decide where each
 * run-on ends.
 */
#include "segment/segment_polyline.hpp"

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"

namespace zeft::plotter {
namespace {

using Points = std::vector<PlotterPoint>;

// Feed along X, panels of 1000 units from 0, a run-on of 40 units.
std::vector<PanelPiece> seg(const Points& points, std::int64_t offset = 0) {
  return segment_polyline(points, 0, offset, 1000, 40.0);
}

TEST(SegmentPolyline, Table) {
  // Pieces are compared in order of travel, so a path that leaves a panel and returns may list the
  // same number twice. In the case with a short edge, 10 of the 40 units reach (1010, 0) and the
  // other 30 continue up to (1010, 30).
  struct Case {
    const char* name;
    Points input;
    std::vector<PanelPiece> expected;
  } cases[] = {
      {"inside one panel", {{100, 0}, {900, 50}}, {{{{100, 0}, {900, 50}}, 0}}},
      {"touching a boundary with a vertex stays whole",
       {{1500, 0}, {1000, 0}, {1500, 10}},
       {{{{1500, 0}, {1000, 0}, {1500, 10}}, 1}}},
      {"an open line across two boundaries: three pieces, two run-ons",
       {{100, 0}, {2500, 0}},
       {{{{100, 0}, {1000, 0}, {1040, 0}}, 0}, {{{1000, 0}, {2000, 0}, {2040, 0}}, 1}, {{{2000, 0}, {2500, 0}}, 2}}},
      {"the inserted point is rounded on the other axis",
       {{0, 0}, {1500, 3}},
       {{{{0, 0}, {1000, 2}, {1040, 2}}, 0}, {{{1000, 2}, {1500, 3}}, 1}}},
      {"a line drawn backwards meets the boundaries in descending order",
       {{2500, 0}, {100, 0}},
       {{{{2500, 0}, {2000, 0}, {1960, 0}}, 2}, {{{2000, 0}, {1000, 0}, {960, 0}}, 1}, {{{1000, 0}, {100, 0}}, 0}}},
      {"a vertex on the boundary is shared and nothing is inserted",
       {{500, 0}, {1000, 0}, {1500, 0}},
       {{{{500, 0}, {1000, 0}, {1040, 0}}, 0}, {{{1000, 0}, {1500, 0}}, 1}}},
      {"an edge along the boundary line belongs to the higher panel",
       {{500, 0}, {1000, 0}, {1000, 100}, {500, 100}},
       {{{{500, 0}, {1000, 0}, {1000, 40}}, 0}, {{{1000, 0}, {1000, 100}, {960, 100}}, 1}, {{{1000, 100}, {500, 100}}, 0}}},
      {"a run-on longer than the next edge continues on the edge after",
       {{900, 0}, {1010, 0}, {1010, 100}},
       {{{{900, 0}, {1000, 0}, {1010, 0}, {1010, 30}}, 0}, {{{1000, 0}, {1010, 0}, {1010, 100}}, 1}}},
      {"a closed outline across a boundary and back joins its two ends in the first panel",
       {{500, 0}, {1500, 0}, {1500, 100}, {500, 100}, {500, 0}},
       {{{{1000, 100}, {500, 100}, {500, 0}, {1000, 0}, {1040, 0}}, 0},
        {{{1000, 0}, {1500, 0}, {1500, 100}, {1000, 100}, {960, 100}}, 1}}},
      {"with an overcut the start and end runs stay apart",
       {{500, 0}, {1500, 0}, {1500, 100}, {500, 100}, {500, 0}, {800, 0}},
       {{{{500, 0}, {1000, 0}, {1040, 0}}, 0},
        {{{1000, 0}, {1500, 0}, {1500, 100}, {1000, 100}, {960, 100}}, 1},
        {{{1000, 100}, {500, 100}, {500, 0}, {800, 0}}, 0}}},
      {"a path that does not move keeps its points", {{1500, 5}, {1500, 5}}, {{{{1500, 5}, {1500, 5}}, 1}}},
      {"a single point", {{7, 7}}, {{{{7, 7}}, 0}}},
  };
  // Printing the name identifies the failing row, and the loop goes on to the remaining ones.
  for (const Case& c : cases) EXPECT_EQ(seg(c.input), c.expected) << c.name;
}

TEST(SegmentPolyline, OffsetAndDisabled) {
  // Panels counted from the job's least feed coordinate.
  const auto pieces = seg({{-500, 0}, {700, 0}}, -500);
  // With the offset at -500 the only boundary crossed is at 500. Counted from 0, the line would be
  // split at 0 instead and its first panel would be -1.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].panel, 0);
  EXPECT_EQ(pieces[1].points.front(), (PlotterPoint{500, 0}));
  // No length: one piece as given.
  EXPECT_EQ(segment_polyline({{0, 0}, {5000, 0}}, 0, 0, 0, 40.0),
            (std::vector<PanelPiece>{{{{0, 0}, {5000, 0}}, 0}}));
  // Along Y.
  EXPECT_EQ(segment_polyline({{3, 0}, {3, 1500}}, 1, 0, 1000, 40.0),
            (std::vector<PanelPiece>{{{{3, 0}, {3, 1000}, {3, 1040}}, 0}, {{{3, 1000}, {3, 1500}}, 1}}));
}

TEST(WalkAlong, StopsAtTheDistanceOrTheEnd) {
  // The edges are 10 and 100 units long, so a distance of 10 ends exactly on the corner and 1000
  // goes beyond the end of the path.
  const Points path{{0, 0}, {10, 0}, {10, 100}};
  EXPECT_EQ(walk_along(path, 0, 0.0), Points{});
  EXPECT_EQ(walk_along(path, 0, -3.0), Points{});
  EXPECT_EQ(walk_along(path, 0, 5.0), (Points{{5, 0}}));
  EXPECT_EQ(walk_along(path, 0, 10.0), (Points{{10, 0}}));
  EXPECT_EQ(walk_along(path, 0, 45.5), (Points{{10, 0}, {10, 36}}));  // 35.5 rounds away from zero
  EXPECT_EQ(walk_along(path, 0, 1000.0), (Points{{10, 0}, {10, 100}}));
  // Index 2 is the last point, so there is no edge left to walk.
  EXPECT_EQ(walk_along(path, 2, 5.0), Points{});
  EXPECT_EQ(walk_along(path, 0, 0.4), Points{});  // rounds onto the start point
}

}  // namespace
}  // namespace zeft::plotter
