/*
 * Tests the fitter on circles and polylines built in memory, with tolerances derived from a
 * fixture driver of 1016 units per inch. Paths go through a helper that also checks where the pen
 * ends, so the cases look only at the number and kind of steps. The default tolerance of 0.005 in
 * is 5.08 units, and the radii lie on both sides of the 4286.7 units it allows for arcs. The arc
 * fitter is also called directly where a refusal or the exact end matters.
 */
#include "fit/fit_path.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"
#include "transform/plu_rounding.hpp"

namespace zeft::plotter {
namespace {

using Points = std::vector<PlotterPoint>;

constexpr double kDeg = 0.017453292519943295;

// A circular run sampled every `step_deg` degrees from `from_deg` to `to_deg`.
Points arc_points(double radius, double from_deg, double to_deg, double step_deg = 1.0,
                  PlotterPoint centre = {5000, 5000}) {
  Points out;
  // The small allowance keeps the last sample when repeated adding lands just above the end angle.
  for (double a = from_deg; a <= to_deg + 1e-9; a += step_deg) {
    out.push_back({centre.x + round_plu(radius * std::cos(a * kDeg)),
                   centre.y + round_plu(radius * std::sin(a * kDeg))});
  }
  return out;
}

// With `arcs` false the driver simply gets no arc command, while the job's own arc setting stays
// unset. Without `chord` the default of 5 degrees applies.
FitParameters params(double tolerance_in = 0.005, std::optional<double> chord = std::nullopt,
                     bool arcs = true) {
  Driver d = test::fixture_driver();
  if (arcs) d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
  d.commands.arc_chord_deg = chord;
  PlotJob job = test::fixture_job({});
  job.tolerance_in = tolerance_in;
  return fit_parameters(job, d);
}

// The tolerances come from the same points that are fitted, because they depend on the extent of
// the path.
std::vector<FitStep> fit(const Points& points, const FitParameters& p) {
  auto steps = fit_path(points, fit_tolerances(points, p), p.arcs);
  // Whatever the steps, the pen ends exactly on the last point.
  if (points.size() >= 2) {
    PlotterPoint pen = points.front();
    for (const auto& s : steps) {
      pen = std::holds_alternative<LineStep>(s) ? std::get<LineStep>(s).to : std::get<ArcFit>(s).end;
    }
    EXPECT_EQ(pen, points.back());
  }
  return steps;
}

std::size_t arc_count(const std::vector<FitStep>& steps) {
  std::size_t n = 0;
  for (const auto& s : steps) n += std::holds_alternative<ArcFit>(s) ? 1 : 0;
  return n;
}

TEST(FitParameters, TolerancesAndChordFactor) {
  EXPECT_DOUBLE_EQ(params().chord_factor, 0.0009517784181422018);
  EXPECT_DOUBLE_EQ(params().tolerance_plu, 0.005 * 1016);
  // A chord of 0 and one that is not a number both end at the floor of 0.01 degrees, which keeps
  // the factor above zero for the later division.
  EXPECT_DOUBLE_EQ(params(0.005, 0.0).chord_factor, 1.0 - std::cos(0.01 * kDeg / 2.0));
  EXPECT_DOUBLE_EQ(params(0.005, std::nan("")).chord_factor, 1.0 - std::cos(0.01 * kDeg / 2.0));
  EXPECT_DOUBLE_EQ(params(-1).tolerance_plu, 0.0);
  EXPECT_DOUBLE_EQ(params(std::nan("")).tolerance_plu, 0.0);
  EXPECT_FALSE(params(0.005, std::nullopt, false).arcs);
  Driver d = test::fixture_driver();
  // Only the presence of the command counts here, not its text.
  d.commands.arc_relative = "AA";
  PlotJob job = test::fixture_job({});
  job.settings.arcs = false;
  EXPECT_FALSE(fit_parameters(job, d).arcs);
  job.settings.arcs = std::nullopt;
  EXPECT_TRUE(fit_parameters(job, d).arcs);

  const auto quarter = arc_points(2032, 0, 90);
  // The quarter circle is 2032 units wide and high; a thirtieth of that is about 67.7, so the
  // job's 5.08 is smaller and counts. Arcs get one unit less, and 4.08 / 0.00095178 gives the
  // largest radius.
  const FitTolerances t = fit_tolerances(quarter, params());
  EXPECT_DOUBLE_EQ(t.line, 5.08);
  EXPECT_NEAR(t.arc, 4.08, 1e-12);
  EXPECT_NEAR(t.max_radius, 4286.7, 0.1);
  // Straight along X: no width across, so no line tolerance.
  EXPECT_EQ(fit_tolerances({{0, 0}, {500, 0}, {1000, 0}}, params()).line, 0.0);
  // 0.001 in is 1.016 units, which leaves 0.016 for arcs and a largest radius of only about 17
  // units.
  const FitTolerances fine = fit_tolerances(quarter, params(0.001));
  EXPECT_NEAR(fine.arc, 0.016, 1e-9);
}

TEST(FitPath, CircularRuns) {
  struct Case {
    const char* name;
    Points points;
    FitParameters p;
    std::size_t arcs;        // fitted arcs
    double first_sweep_deg;  // when arcs > 0
  } cases[] = {
      {"a quarter circle of radius 2 in is one arc", arc_points(2032, 0, 90), params(), 1, 90.0},
      {"a half circle is one arc too", arc_points(2032, 0, 180), params(), 1, 180.0},
      {"clockwise", arc_points(2032, -90, 0), params(), 1, 90.0},
      {"radius 5 in exceeds the chords' reach", arc_points(5080, 0, 90), params(), 0, 0},
      {"a tolerance of about one unit fits no arc", arc_points(2032, 0, 90), params(0.001), 0, 0},
      {"four points are never an arc", arc_points(2032, 0, 90, 30), params(), 0, 0},
      {"arcs switched off", arc_points(2032, 0, 90), params(0.005, std::nullopt, false), 0, 0},
  };
  // The clockwise case runs from -90 to 0 but is traced backwards.
  std::reverse(cases[2].points.begin(), cases[2].points.end());
  // Traced backwards the angle falls from 0 to -90, so the expected sweep changes sign with the
  // order of the points.
  cases[2].first_sweep_deg = -90.0;
  for (const Case& c : cases) {
    const auto steps = fit(c.points, c.p);
    EXPECT_EQ(arc_count(steps), c.arcs) << c.name;
    if (c.arcs > 0) {
      // Must stop the test on failure, since std::get below would throw on a line step.
      ASSERT_TRUE(std::holds_alternative<ArcFit>(steps.front())) << c.name;
      const ArcFit& arc = std::get<ArcFit>(steps.front());
      EXPECT_NEAR(arc.sweep_deg, c.first_sweep_deg, 0.2) << c.name;
      // The centre of the circle through three rounded points, itself rounded.
      EXPECT_NEAR(static_cast<double>(arc.centre.x), 5000.0, 1.0) << c.name;
      EXPECT_NEAR(static_cast<double>(arc.centre.y), 5000.0, 1.0) << c.name;
      // Sweeps are whole thousandths of a degree.
      EXPECT_NEAR(arc.sweep_deg * 1000, std::round(arc.sweep_deg * 1000), 1e-6) << c.name;
      EXPECT_LE(steps.size(), 2u) << c.name;  // the arc, and a last line when its end rounded off
    }
  }
}

TEST(FitPath, FiveInchQuarterBecomesLinesSpanningSeveralPoints) {
  // At this radius a chord of about 5 degrees strays by 5.08 units, so some 18 steps are expected
  // for the 90 segments; the bounds leave room for rounding.
  const auto points = arc_points(5080, 0, 90);
  const auto steps = fit(points, params());
  EXPECT_EQ(arc_count(steps), 0u);
  EXPECT_GT(steps.size(), 10u);
  EXPECT_LT(steps.size(), 45u);
}

TEST(FitPath, FullCircleIsNeverOneArc) {
  // An arc over the whole ring would start and end on the same point, which determines no circle,
  // so the fit has to stop earlier and needs a further step.
  Points ring = arc_points(2032, 0, 359);
  ring.push_back(ring.front());  // the cut list closes the path
  const auto steps = fit(ring, params());
  EXPECT_GT(steps.size(), 1u);
  for (const auto& s : steps) {
    if (const auto* arc = std::get_if<ArcFit>(&s)) {
      EXPECT_LT(std::abs(arc->sweep_deg), 360.0);
    }
  }
}

TEST(FitPath, StraightRunsAndCorners) {
  EXPECT_TRUE(fit({{3, 3}}, params()).empty());
  // (500, 4) lies within 5.08 of the chord and disappears; (500, 6) stays a corner.
  auto near = fit({{0, 0}, {500, 4}, {1000, 0}, {1000, 1000}}, params());
  // The probe at index 3 fails, as (500, 4) is far from the diagonal to (1000, 1000); bisection
  // then settles on index 2, where the point is only 4 units off.
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(std::get<LineStep>(near[0]).to, (PlotterPoint{1000, 0}));
  auto far = fit({{0, 0}, {500, 6}, {1000, 0}, {1000, 1000}}, params());
  ASSERT_EQ(far.size(), 3u);
  EXPECT_EQ(std::get<LineStep>(far[0]).to, (PlotterPoint{500, 6}));
  // A long straight run is one step.
  Points line;
  for (int i = 0; i <= 100; ++i) line.push_back({i * 10, i * 5});
  // The probes pass up to index 63, the next one, 127, is past the end, and bisection carries the
  // line on to 100. Collinear points give no circle, so no arc competes.
  auto one = fit(line, params());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(std::get<LineStep>(one[0]).to, line.back());
}

TEST(FitArc, NoArcWhenTheFirstStepHasNoAngle) {
  Points run = arc_points(1000, 0, 20, 5, {0, 0});
  // Given directly, so that moving a point below cannot change the limits through the extent of
  // the path.
  const FitTolerances t{5.08, 4.08, 4286.7};
  ASSERT_TRUE(fit_arc(run, run.front(), 0, 4, t).has_value());
  // The circle is set by points 0, 2 and 4, so it stays the same while this point lies some 200
  // units off it.
  run[1] = {1200, 0};  // straight out from the centre, in the pen's own direction
  EXPECT_FALSE(fit_arc(run, run.front(), 0, 4, t).has_value());
  EXPECT_FALSE(fit_arc(run, run.front(), 0, 3, t).has_value());  // fewer than 5 points
}

TEST(FitArc, EndComesFromTheRoundedSweep) {
  const Points run = arc_points(2032, 0, 90, 1, {0, 0});
  const auto arc = fit_arc(run, run.front(), 0, run.size() - 1, fit_tolerances(run, params()));
  ASSERT_TRUE(arc.has_value());
  // The centre may be off (0, 0) because the points were rounded, so radius and start angle are
  // worked out again from the returned centre.
  const double cx = static_cast<double>(arc->centre.x);
  const double cy = static_cast<double>(arc->centre.y);
  const double r = std::hypot(2032.0 - cx, 0.0 - cy);
  const double end_angle = std::atan2(-cy, 2032.0 - cx) + arc->sweep_deg * kDeg;
  EXPECT_EQ(arc->end, (PlotterPoint{round_plu(cx + r * std::cos(end_angle)), round_plu(cy + r * std::sin(end_angle))}));
}

}  // namespace
}  // namespace zeft::plotter
