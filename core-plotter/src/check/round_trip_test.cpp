// Many compiled jobs, drawn from a fixed seed, read back without a finding: the
// emitter and the check's own reference must agree on every combination of cut
// order, copies, passes, overcut, weed border, panels, arcs and machine axes.

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "check/simulate_plot_job.hpp"
#include "job/job_fixtures.hpp"

namespace zeft::plotter {
namespace {

// Draws one shape from the shared generator; adding, removing or reordering a draw here changes
// the contours and jobs drawn after it.
Contour random_contour(std::mt19937& rng, int index) {
  std::uniform_real_distribution<double> pos(2.5, 8.0);
  std::uniform_real_distribution<double> size(0.2, 2.0);
  std::uniform_int_distribution<int> kind(0, 2);
  // Initialisers in one declaration run left to right, so the three draws keep their order. With x
  // and y at least 2.5 and r at most 2, no circle or polygon comes nearer to an axis than 0.5 in.
  const double x = pos(rng), y = pos(rng), r = size(rng);
  const std::string id = "c" + std::to_string(index);
  switch (kind(rng)) {
    case 0: {  // a closed polygon
      std::uniform_int_distribution<int> corners(3, 7);
      const int n = corners(rng);
      std::vector<JobPoint> pts;
      for (int k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n;
        pts.push_back({x + r * std::cos(a), y + r * std::sin(a)});
      }
      // Part names repeat after three contours, so c0 and c3 share part0.
      return test::contour(id, pts, true, "#009846", "part" + std::to_string(index % 3));
    }
    case 1: {  // an open zigzag
      std::vector<JobPoint> pts;
      // Six points spaced r apart reach 5r in x, up to 10 in, far longer than a 1.5 or 3 in panel.
      for (int k = 0; k < 6; ++k) pts.push_back({x + k * r, y + (k % 2) * r * 0.5});
      return test::contour(id, pts, false);
    }
    default: {  // a densely sampled arc, open or closed
      const bool closed = rng() % 2 == 0;
      std::vector<JobPoint> pts;
      // The closed arc stops at 358 degrees and leaves the last edge to the closed flag; the open
      // one ends at 198.
      const int span = closed ? 360 : 200;
      for (int a = 0; a < span; a += 2) {
        pts.push_back({x + r * std::cos(a * 0.017453292519943295), y + r * std::sin(a * 0.017453292519943295)});
      }
      return test::contour(id, pts, closed);
    }
  }
}

TEST(RoundTrip, RandomJobsReadBackWithoutFindings) {
  // The engine's sequence is fixed by the standard, but the distributions are left to the library,
  // so another standard library may draw other shapes.
  std::mt19937 rng(20261216);
  const PlotSort sorts[] = {PlotSort::nearest, PlotSort::database, PlotSort::horizontal, PlotSort::vertical,
                            PlotSort::serpentine};
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<Contour> contours;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) contours.push_back(random_contour(rng, i));
    PlotJob job = test::fixture_job(contours);
    job.blank = Blank{200, 40, 0};
    job.settings.sort = sorts[rng() % 5];
    job.settings.copies = 1 + rng() % 3;
    job.settings.multi_cut = 1 + rng() % 3;
    job.settings.mirror = rng() % 4 == 0;
    job.settings.start_point = static_cast<PlotStartPoint>(rng() % 5);
    if (rng() % 2 == 0) job.settings.overcut_in = 0.1;
    if (rng() % 3 == 0) job.settings.weed_border = 0.25;
    if (rng() % 2 == 0) job.settings.segment_in = rng() % 2 == 0 ? 1.5 : 3.0;
    job.settings.move_offset_in = {0.5, 0.5};
    // Runs last on the job, once contours and settings have their final values.
    test::fit_witness(job);

    Driver d = test::fixture_driver();
    d.limits.max_across_in = 100;
    if (rng() % 2 == 0) {
      d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
      if (rng() % 2 == 0) d.commands.arc_chord_deg = 5;
    }
    if (rng() % 3 == 0) d.geometry.feed_axis = FeedAxis::y;
    if (rng() % 3 == 0) d.geometry.origin.corner = OriginCorner::lower_right;

    auto report = simulate_plot_job(job, d);
    // A refused job ends the test here, whereas findings let the remaining trials run.
    ASSERT_TRUE(report.has_value()) << "trial " << trial << ": " << report.error().message;
    std::string all;
    for (const auto& f : report->findings) all += f.message + "\n";
    EXPECT_TRUE(report->passed) << "trial " << trial << ":\n" << all;
  }
}

}  // namespace
}  // namespace zeft::plotter
