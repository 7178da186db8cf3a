#include "tracer/curves.hpp"

#include <gtest/gtest.h>

#include "testing/masks.hpp"
#include "tracer/boundary.hpp"
#include "tracer/clusters.hpp"

namespace zeft::trace {
namespace {

using namespace testing;

// The outer boundary of the mask's first cluster.
Loop outer_loop(const TraceMask& mask) {
  auto bitmap = lay_mask(mask);
  const auto outlines = trace_outlines(*bitmap, find_clusters(*bitmap));
  return outlines.at(0).loops.at(0);
}

struct CornerCase {
  const char* name;
  TraceMask mask;
  std::vector<Vertex> corners;  // in loop order, from the top-left of the first pixel
};

TEST(FindCorners, RightAnglesAreCornersAndRoundOutlinesHaveNone) {
  const CornerCase cases[] = {
      {"a 5 × 4 rectangle: its short sides are no row of corners", mask_of(8, 8, rectangle(1, 1, 5, 4)),
       {{1, 1}, {6, 1}, {6, 5}, {1, 5}}},
      {"a bar one pixel high", mask_of(20, 3, rectangle(2, 1, 16, 1)), {{2, 1}, {18, 1}, {18, 2}, {2, 2}}},
      {"an L", mask_of(12, 12, plus(rectangle(1, 1, 4, 10), rectangle(1, 7, 10, 4))),
       {{1, 1}, {5, 1}, {5, 7}, {11, 7}, {11, 11}, {1, 11}}},
      // 45 degrees between the diagonal and each side is no corner.
      {"a cut-off corner", mask_of(14, 14, [](int x, int y) { return x >= 1 && y >= 1 && x < 13 && y < 13 && x + y >= 6; }),
       {{12 + 1, 1}, {13, 13}, {1, 13}}},
      {"a disc of radius 30", mask_of(70, 70, disc(35, 35, 30)), {}},
      {"a disc of radius 10 off the grid", mask_of(30, 30, disc(14.3, 15.6, 10)), {}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Loop loop = outer_loop(c.mask);
    std::vector<Vertex> found;
    for (std::size_t i : find_corners(loop, CurveSettings{})) found.push_back(loop[i]);
    EXPECT_EQ(found, c.corners);
  }
}

TEST(FitLoop, ShortStretchesBetweenCornersAreStraightLines) {
  // A 3 × 3 notch in the top edge of a rectangle: its three sides are under 4 pixels.
  const Loop loop = outer_loop(mask_of(16, 12, minus(rectangle(1, 1, 13, 10), rectangle(5, 1, 3, 3))));
  const Curve curve = fit_loop(loop);
  std::size_t lines = 0;
  for (const Segment& s : curve.segments) {
    if (s.kind == Segment::Kind::line) {
      ++lines;
    }
  }
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(curve.segments.size(), 3u + 5u);  // the notch and the five longer sides
  EXPECT_EQ(curve.start.x, 1);
  EXPECT_EQ(curve.start.y, 1);
  EXPECT_EQ(curve.segments.back().end.x, 1);
  EXPECT_EQ(curve.segments.back().end.y, 1);
}

}  // namespace
}  // namespace zeft::trace
