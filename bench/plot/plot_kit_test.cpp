#include "plot_kit.hpp"

#include <gtest/gtest.h>

#include "check/simulate_plot_job.hpp"
#include "driver/parse_driver.hpp"
#include "emit/compile_plot_job.hpp"
#include "plot_json/job_json.hpp"

namespace zeft::bench {
namespace {

// The 500-contour kit is the benchmark's reference: its stream, figures and
// order are pinned here, so a faster reader, compiler or check that changed a
// single byte of what would be cut fails this test.
TEST(PlotKit, FiveHundredContourKitCompilesToThePinnedStream) {
  const PlotKit kit = make_plot_kit(500);
  EXPECT_EQ(kit.points, 120000u);
  EXPECT_EQ(plotter::sha256_hex(kit.job_text),
            "948ba134db547573c589360fc15e5be48c22920c0c49890a89ed762ec8ff070a");

  auto driver = plotter::parse_driver(plot_kit_driver_text());
  ASSERT_TRUE(driver) << driver.error().message;
  EXPECT_TRUE(driver->warnings.empty());
  auto job = plotter::json::plot_job_from_text(kit.job_text);
  ASSERT_TRUE(job) << job.error();

  auto preview = plotter::compile_plot_job(*job, driver->driver, /*keep_bytes=*/false);
  ASSERT_TRUE(preview) << preview.error().message;
  EXPECT_EQ(preview->sha256,
            "69824685f8ef0ac5920359b4778017860237557c759406417cc00bf1abfef338");
  EXPECT_EQ(preview->bytes_len, 1180337u);
  EXPECT_FALSE(preview->bytes);
  // Figures, cut order, warnings and gate as the preview replies them.
  EXPECT_EQ(plotter::sha256_hex(plotter::json::preview_json(*preview, {}).dump()),
            "89a2966b04486737fded3f2269fa0a205c83ef32d788a7ae28617e8117e3845a");

  auto report = plotter::simulate_plot_job(*job, driver->driver);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->passed);
  EXPECT_TRUE(report->findings.empty()) << report->findings.front().message;
  EXPECT_EQ(report->job.sha256, preview->sha256);
  EXPECT_EQ(report->job.bytes_len, preview->bytes_len);
  ASSERT_TRUE(report->job.bytes);
  EXPECT_EQ(plotter::sha256_hex(*report->job.bytes), preview->sha256);
}

// A larger kit must cost no more per contour than a smaller one for a reason of
// its own: its text grows with its contours (no coordinate reaches 100 in and
// takes a digit more), and its blank stays within the bench driver's limits.
TEST(PlotKit, LargerKitsTakeAsManyCharactersPerContour) {
  auto driver = plotter::parse_driver(plot_kit_driver_text());
  ASSERT_TRUE(driver) << driver.error().message;
  const PlotKit half = make_plot_kit(500);
  const PlotKit whole = make_plot_kit(1000);
  const double per_half = static_cast<double>(half.job_text.size()) / 500;
  const double per_whole = static_cast<double>(whole.job_text.size()) / 1000;
  EXPECT_LT(per_whole, per_half * 1.01) << per_half << " and " << per_whole << " bytes per contour";

  auto job = plotter::json::plot_job_from_text(whole.job_text);
  ASSERT_TRUE(job) << job.error();
  for (const auto& contour : job->contours) {
    for (const auto& p : contour.points) {
      ASSERT_LT(p[0], 100.0) << contour.id;
      ASSERT_LT(p[1], 100.0) << contour.id;
    }
  }
  auto report = plotter::simulate_plot_job(*job, driver->driver);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->passed);
}

}  // namespace
}  // namespace zeft::bench
