/*
 * Checks the preview against a direct run of the driver parser and compiler on the same square
 * job, then covers a driver installed over the shipped one, a calibration job and two refusals.
 * The steps share one set of folders, so their order matters: the installed copy of `p` stays in
 * place for the checks after it.
 */
#include "plot/plot_preview.hpp"

#include <gtest/gtest.h>

#include "driver/parse_driver.hpp"
#include "emit/compile_plot_job.hpp"
#include "plot/plot_test_support.hpp"
#include "plot_json/job_json.hpp"

namespace zeft::plot {
namespace {

using test::hpgl_driver;

// Builds a closed one-inch square with corners (1,1) and (2,2) on a 10 by 24 inch blank. A job
// that cannot be read throws, which fails the test at once.
plotter::PlotJob square(const std::string& driver, bool calibration = false) {
  auto job = plotter::json::plot_job_from_text(
      R"({"driver_id": ")" + driver +
      R"(", "driver_revision": 1, "settings": {"copies": 1, "multi_cut": 1, "sort": "database", "start_point": "current",
          "mirror": false, "axis_swap": false, "cut_by_colour": false},
          "blank": {"width_in": 10, "height_in": 24, "at_y_in": 0},
          "contours": [{"id": "sq", "colour": "#009846", "closed": true, "points": [[1, 1], [2, 1], [2, 2], [1, 2]]}],
          "witness": {"width_in": 1, "height_in": 1}, "tolerance_in": 0.005})");
  if (!job) throw std::runtime_error(job.error());
  job->calibration = calibration;
  return *job;
}

TEST(PlotPreview, AnswersTheCompilerWithTheEntryWarningsFirst) {
  NullEventSink events;
  test::PlotFolders folders;
  AppHandle app = folders.app(events);
  const std::string text = hpgl_driver("p", 1, "untested").text();
  folders.ship("p.toml", text);
  auto driver = plotter::parse_driver(text);
  ASSERT_TRUE(driver);
  auto compiled = plotter::compile_plot_job(square("p"), driver->driver, false);
  ASSERT_TRUE(compiled);

  auto preview = plot_preview(app, square("p"));
  ASSERT_TRUE(preview) << preview.error().message;
  // Comparing the dumps covers the field order as well as the values.
  EXPECT_EQ(preview->dump(), plotter::json::preview_json(*compiled, driver->warnings).dump());
  EXPECT_EQ((*preview)["text"], nullptr);
  // An untested driver still previews; the gate is only reported in the reply.
  EXPECT_EQ((*preview)["send_gate"]["kind"], "calibration-only");

  // A shop copy claiming proof carries the catalogue's warning in front.
  folders.install("p.toml", hpgl_driver("p", 1, "calibrated").text());
  auto shop = plot_preview(app, square("p"));
  ASSERT_TRUE(shop);
  // rfind with position 0 matches only at the start, so 0 means the message begins with this text.
  EXPECT_EQ((*shop)["warnings"][0]["message"].get<std::string>().rfind("this driver file came from this computer", 0),
            0u);

  // The preview never refuses the calibration flag.
  EXPECT_TRUE(plot_preview(app, square("p", true)));

  auto unknown = plot_preview(app, square("nope"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "ZEFT_PLOT_NO_DRIVER");
  auto wrong = square("p");
  // The driver has revision 1. The mismatch is found when compiling, so this code comes from the
  // failure kind and not from the constants.
  wrong.driver_revision = 9;
  auto revision = plot_preview(app, wrong);
  ASSERT_FALSE(revision);
  EXPECT_EQ(revision.error().code, "ZEFT_PLOT_DRIVER_REVISION");
}

}  // namespace
}  // namespace zeft::plot
