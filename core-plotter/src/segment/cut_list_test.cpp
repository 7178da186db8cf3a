/*
 * Checks the panel length, the overcut and the assembled cut list on small shapes whose
 * coordinates can be followed by hand. Most list tests fill CutListOptions directly, so panel
 * length, run-on and overcut can be varied separately, while the last one derives them from a job
 * and a driver. A panel length of 1000 and a run-on of 40 are used in the splitting tests, so
 * boundaries lie at the least feed coordinate plus multiples of 1000.
 */
#include "segment/cut_list.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"
#include "segment/overcut.hpp"

namespace zeft::plotter {
namespace {

using Points = std::vector<PlotterPoint>;

// The reversed argument only sets the flag. The caller must pass the points already in their
// reversed order.
PlotPiece piece(std::vector<PlotterPoint> points, bool closed, bool reversed = false) {
  PlotPiece p;
  p.id = "p";
  p.key = "p";
  p.points = std::move(points);
  p.closed = closed;
  p.reversed = reversed;
  p.contour = 0;
  return p;
}

// One inch a side at 1016 units per inch, with a perimeter of 4064. The start point is not
// repeated, because cut_path adds it for closed pieces.
const Points kSquare{{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}};

TEST(PanelLength, OnlyFromOneInchUp) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // The lower limit is inclusive: exactly 1.0 inch gives a length, while half an inch, NaN and
  // infinity mean no panels.
  struct Case {
    std::optional<double> segment_in;
    std::optional<std::int64_t> length;
  } cases[] = {{std::nullopt, std::nullopt}, {0.5, std::nullopt}, {nan, std::nullopt},
               {inf, std::nullopt},         {1.0, 1016},         {2.0, 2032}};
  for (const Case& c : cases) {
    PlotSettings s;
    s.segment_in = c.segment_in;
    EXPECT_EQ(panel_length(s, 1016), c.length);
  }
  EXPECT_NEAR(panel_walk(1016), 40.0, 1e-9);
}

TEST(Overcut, Table) {
  // The expected points leave out the start point. A length of 1116.4 uses up the first edge of
  // 1016 and leaves 100.4 on the second, which rounds to 100. A length of 0.3 rounds back onto the
  // start and adds nothing.
  struct Case {
    const char* name;
    double length;
    Points expected;
  } cases[] = {
      {"half an inch on a one-inch square", 508, {{508, 0}}},
      {"into the second edge", 1016 + 100.4, {{1016, 0}, {1016, 100}}},
      {"longer than the perimeter: once round, ending on the first point",
       5000,
       {{1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}}},
      {"none", 0, {}},
      {"negative", -5, {}},
      {"rounds onto the start point", 0.3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(overcut_points(kSquare, c.length), c.expected) << c.name;
  EXPECT_EQ(overcut_points({{0, 0}, {0, 0}, {10, 0}}, 5), (Points{{5, 0}}));  // an edge of length 0 is skipped
  EXPECT_EQ(overcut_points({{0, 0}}, 5), Points{});
}

TEST(Overcut, LengthIsNeverGivenToTheCalibrationFigure) {
  PlotJob job = test::fixture_job({});
  job.settings.overcut_in = 0.5;
  EXPECT_EQ(overcut_length(job, 1016), 508.0);
  job.calibration = true;
  EXPECT_EQ(overcut_length(job, 1016), 0.0);
  // The flag has to be cleared before the loop, or the calibration rule alone would give 0 and the
  // bad lengths would go untested.
  job.calibration = false;
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    job.settings.overcut_in = bad;
    EXPECT_EQ(overcut_length(job, 1016), 0.0) << bad;
  }
}

TEST(CutList, WithoutPanelsClosesPathsAndAddsTheOvercut) {
  CutListOptions options;
  options.overcut = 508;
  // The group number expected below is the position in this vector, 0 or 1, not the 1 or 2 given
  // inside each ToolGroup.
  std::vector<ToolGroup> groups{ToolGroup{{piece(kSquare, true), piece({{5, 5}, {9, 9}}, false)}, 1},
                                ToolGroup{{piece({{7, 7}, {8, 8}}, false)}, 2}};
  const auto entries = build_cut_list(groups, options);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (CutEntry{0, 0, {{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}, {508, 0}}}));
  EXPECT_EQ(entries[1], (CutEntry{0, 0, {{5, 5}, {9, 9}}}));
  EXPECT_EQ(entries[2], (CutEntry{0, 1, {{7, 7}, {8, 8}}}));
}

TEST(CutList, PanelsAreCutInTurnAcrossToolGroups) {
  CutListOptions options;
  options.panel_length = 1000;
  options.walk = 40;
  // Both lines start at 100, so the boundary is at 1100 and each line gives one part in panel 0
  // and one in panel 1. Both groups must finish panel 0 before either starts panel 1.
  std::vector<ToolGroup> groups{ToolGroup{{piece({{100, 0}, {1500, 0}}, false)}, 1},
                                ToolGroup{{piece({{100, 50}, {1500, 50}}, false)}, 2}};
  const auto entries = build_cut_list(groups, options);
  ASSERT_EQ(entries.size(), 4u);
  const std::pair<std::int64_t, std::size_t> expected[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].panel, expected[i].first) << i;
    EXPECT_EQ(entries[i].group, expected[i].second) << i;
  }
}

TEST(CutList, PanelsStartAtTheLeastFeedCoordinate) {
  CutListOptions options;
  options.panel_length = 1000;
  options.walk = 40;
  // The boundary lies at -700 + 1000 = 300, and the first line runs on to 340. The short second
  // piece lies in panel 0, so it is cut before the rest of the first line.
  std::vector<ToolGroup> groups{ToolGroup{{piece({{-700, 0}, {900, 0}}, false), piece({{-200, 9}, {-100, 9}}, false)}, 1}};
  EXPECT_EQ(least_feed(groups, 0), -700);
  const auto entries = build_cut_list(groups, options);
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) EXPECT_GE(e.panel, 0);
  EXPECT_EQ(entries[0].points, (Points{{-700, 0}, {300, 0}, {340, 0}}));
  EXPECT_EQ(entries[1].points, (Points{{-200, 9}, {-100, 9}}));
  EXPECT_EQ(entries[2].points, (Points{{300, 0}, {900, 0}}));
}

TEST(CutList, ReversedOpenPieceIsSegmentedAsDrawnAndCutBackwards) {
  CutListOptions options;
  options.panel_length = 1000;
  options.walk = 40;
  // The cut order reversed a line drawn from 100 to 2500; panels start at 100.
  std::vector<ToolGroup> groups{ToolGroup{{piece({{2500, 0}, {100, 0}}, false, true)}, 1}};
  // Boundaries are at 1100 and 2100, and the run-ons reach 1140 and 2140 as on the drawn line.
  // Splitting the stored points directly would put them at 2060 and 1060 instead.
  const auto entries = build_cut_list(groups, options);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].points, (Points{{1140, 0}, {1100, 0}, {100, 0}}));
  EXPECT_EQ(entries[1].points, (Points{{2140, 0}, {2100, 0}, {1100, 0}}));
  EXPECT_EQ(entries[2].points, (Points{{2500, 0}, {2100, 0}}));
  EXPECT_EQ(entries[2].panel, 2);
}

TEST(CutList, BoundaryPointsAreCountedBeforeTheyAreMade) {
  CutListOptions options;
  options.walk = 40;
  std::vector<ToolGroup> groups{ToolGroup{{piece({{100, 0}, {2600, 0}}, false)}, 1},
                                ToolGroup{{piece({{100, 50}, {1100, 50}, {1100, 900}, {100, 900}}, true)}, 2}};
  EXPECT_EQ(panel_boundary_points(groups, options), 0u);  // no panels, nothing added
  options.panel_length = 1000;
  // The line crosses 1100 and 2100; the square's edges out to 1100 and back
  // (its closing edge included) cross 1100 twice: four boundaries.
  EXPECT_EQ(panel_boundary_points(groups, options), 4u);
  // An overcut that runs past the first corner crosses a boundary again.
  options.overcut = 1016;
  // The first 1000 units of the overcut retrace the edge from 100 to 1100, which enters panel 1
  // once more. The last 16 units go along the other axis and cross nothing.
  EXPECT_EQ(panel_boundary_points(groups, options), 5u);
  // Edges spanning the whole 64-bit range saturate instead of wrapping.
  options.panel_length = 1;
  const std::int64_t far = std::numeric_limits<std::int64_t>::max();
  // Each of the four edges crosses about 2^63 boundaries, so the true sum is near 2^65 and cannot
  // fit in 64 bits.
  std::vector<ToolGroup> huge{ToolGroup{{piece({{0, 0}, {far, 0}, {0, 0}, {far, 0}, {0, 0}}, false)}, 1}};
  EXPECT_EQ(panel_boundary_points(huge, options), std::numeric_limits<std::uint64_t>::max());
}

TEST(CutList, OptionsFromTheJob) {
  Driver d = test::fixture_driver();
  // The y axis is chosen because its index, 1, differs from the default feed of 0, so a value that
  // was never copied would show.
  d.geometry.feed_axis = FeedAxis::y;
  PlotJob job = test::fixture_job({});
  job.settings.segment_in = 2;
  job.settings.overcut_in = 0.25;
  const auto o = cut_list_options(job, d);
  EXPECT_EQ(o.feed, 1);
  EXPECT_EQ(o.panel_length, std::optional<std::int64_t>(2032));
  EXPECT_EQ(o.overcut, 254.0);
  EXPECT_NEAR(o.walk, 40.0, 1e-9);
}

}  // namespace
}  // namespace zeft::plotter
