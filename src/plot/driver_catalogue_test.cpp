/*
 * Runs the catalogue loader against shipped and installed folders filled by the tests, and checks
 * order, sources, problems and warnings, often together with the log. A fixture test writes its
 * files, loads and compares; two of them load again after adding a marker or setting an option,
 * which works because loading starts afresh from disk. Where the log is checked, it is compared as
 * a complete list, so an extra line fails as surely as a missing one. The last test needs no
 * folders and feeds the path filter a made-up listing.
 */
#include "plot/driver_catalogue.hpp"

#include <gtest/gtest.h>

#include "driver/calibration.hpp"
#include "plot/driver_files.hpp"
#include "plot/plot_test_support.hpp"
#include "plot_json/job_json.hpp"
#include "test_support/log_capture.hpp"

namespace zeft::plot {
namespace {

using test::hpgl_driver;
using test::PlotFolders;

class Catalogue : public ::testing::Test {
 protected:
  DriverCatalogue load(const CatalogueOptions& options = {}) { return load_driver_catalogue(app, options); }
  // Packs id and source into one comparable string per entry, such as `a/bundled`, in the
  // catalogue's own order, so that the order is checked too.
  std::vector<std::string> ids(const DriverCatalogue& c) {
    std::vector<std::string> out;
    for (const auto& e : c) out.push_back(e.id + "/" + std::string(word(e.source)));
    return out;
  }
  // Adds the target and level that stand before a captured message.
  std::string info(const std::string& m) { return "[zeft_cutter_lib::plot][INFO] " + m; }
  std::string warn(const std::string& m) { return "[zeft_cutter_lib::plot][WARN] " + m; }

  zeft::test::LogCapture log;
  NullEventSink events;
  PlotFolders folders;
  // Uses `folders` and `events`, so it has to stay declared after them: members are initialized in
  // declaration order.
  AppHandle app = folders.app(events);
};

TEST_F(Catalogue, NoInstalledFolderIsTheShippedListAndNothingIsCreated) {
  // Written as b and then a, to show that the result follows the paths and not the order of
  // creation.
  folders.ship("b.toml", hpgl_driver("b").text());
  folders.ship("a.toml", hpgl_driver("a").text());
  auto c = load();
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/bundled", "b/bundled"}));
  // Loading must not create the installed folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folders.installed()));
  EXPECT_TRUE(log.records().empty());
}

TEST_F(Catalogue, NoBundledFolderLogsAndStartsEmpty) {
  std::filesystem::remove_all(folders.shipped());
  folders.install("a.toml", hpgl_driver("a").text());
  // Installed drivers still load without the shipped folder; with nothing to replace, `a` is
  // appended.
  auto c = load();
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/shop"}));
  // One missing folder gives two lines: the warning names the path, the error says what it means
  // for cutting.
  EXPECT_EQ(log.records(),
            (std::vector<std::string>{
                warn("plot: no bundled driver directory at " + folders.shipped().string()),
                "[zeft_cutter_lib::plot][ERROR] plot: no bundled drivers found. A build with no driver files can "
                "measure a job and cut nothing."}));
}

TEST_F(Catalogue, OlderCatalogueCopyIgnoredShopCopyReplacesInPlace) {
  folders.ship("a.toml", hpgl_driver("a", 4).text());
  folders.ship("b.toml", hpgl_driver("b", 4).text());
  folders.ship("c.toml", hpgl_driver("c", 1).text());
  folders.install("a.toml", hpgl_driver("a", 3).text());
  // The newline at the end is trimmed when the marker is read, so this still counts as `zeft`.
  PlotFolders::write(folders.installed() / "a.source", "zeft\n");
  folders.install("b.toml", hpgl_driver("b", 1).text());
  folders.install("new.toml", hpgl_driver("new", 1).text());
  auto c = load();
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/bundled", "b/shop", "c/bundled", "new/shop"}));
  EXPECT_EQ(c[0].driver->revision, 4u);
  // Revision 1 replaces 4 because `b` has no marker, and the older-revision rule covers copies
  // marked `zeft`. `b` also keeps its place between `a` and `c`.
  EXPECT_EQ(c[1].driver->revision, 1u);
  // Dropping the copy of `a` is logged; replacing `b` and adding `new` are silent.
  EXPECT_EQ(log.records(),
            (std::vector<std::string>{info("plot: a revision 3 from the catalogue is older than the bundled revision 4 "
                                           "— the bundled one is used")}));
}

TEST_F(Catalogue, ShopCopyClaimingProofIsUntestedUnlessItCameFromTheCatalogue) {
  // No shipped twin exists, so the change of status comes from the source rule and not from a
  // comparison.
  auto verified = hpgl_driver("v", 1, "verified").set("verified_on", "\"2024-05-01\"");
  folders.install("v.toml", verified.text());
  auto c = load();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].driver->status, plotter::DriverStatus::untested);
  ASSERT_EQ(c[0].warnings.size(), 1u);
  EXPECT_EQ(plotter::json::to_json(c[0].warnings[0]).dump(),
            R"({"code":"ZEFT_PLOT_INFERRED_FIELD","message":"this driver file came from this computer rather than )"
            R"(from ZEFT, so what it says about having been proved is not taken. Cut the calibration figure and )"
            R"(measure it, and this machine may cut.","subject":"v"})");
  EXPECT_EQ(log.records(), (std::vector<std::string>{warn(
                               "plot: v came from this computer rather than from ZEFT, so what it says about having "
                               "been proved is not taken — cut the calibration figure to prove it")}));

  // The same driver file with a marker beside it now has the source `zeft`, so its `verified` is
  // left as declared.
  PlotFolders::write(folders.installed() / "v.source", "zeft");
  auto trusted = load();
  EXPECT_EQ(trusted[0].source, DriverSource::zeft);
  EXPECT_EQ(trusted[0].driver->status, plotter::DriverStatus::verified);
  EXPECT_TRUE(trusted[0].warnings.empty());
}

TEST_F(Catalogue, ChangedCopyIsDemoted) {
  folders.ship("d.toml", hpgl_driver("d", 1, "verified").set("verified_on", "\"2024-05-01\"").text());
  // Revision 2 is newer than the shipped 1, so the copy gets past the older-revision rule and
  // reaches the comparison. The resolution and the limits differ from the shipped ones; axis, flip
  // and origin are spelt out but equal, which is why the sentence leaves them out.
  folders.install("d.toml", hpgl_driver("d", 2, "verified")
                                .set("verified_on", "\"2024-05-01\"")
                                .set("geometry",
                                     "{ plu_per_inch = 1000, feed_axis = \"x\", flip_across = false, origin = { corner "
                                     "= \"lower-left\", across_positive = \"away\" } }")
                                .set("limits", "{ max_across_in = 30, max_feed_in = 100 }")
                                .text());
  // With this marker the source rule leaves the status alone, so `untested` below can come just
  // from the demotion.
  PlotFolders::write(folders.installed() / "d.source", "zeft");
  auto c = load();
  ASSERT_EQ(c.size(), 1u);
  const std::string sentence =
      "This copy of `d` differs from the one shipped with the app in geometry.plu_per_inch, [limits]. It is treated "
      "as `untested` (it said `verified`) and its setup checklist is shown again — only the shipped copy can claim a "
      "bench session.";
  // Demotion changes the status and not the source.
  EXPECT_EQ(c[0].source, DriverSource::zeft);
  EXPECT_EQ(c[0].demoted, sentence);
  Json s = c[0].summary();
  EXPECT_EQ(s["status"], "untested");
  EXPECT_EQ(s["verified_on"], "");
  EXPECT_EQ(s["demoted"], sentence);
  EXPECT_EQ(log.records(), (std::vector<std::string>{warn("plot: " + sentence)}));
}

TEST_F(Catalogue, InvalidFilesKeepTheirPlaceAndProblem) {
  folders.ship("a.toml", hpgl_driver("a").text());
  // This file and the installed `b.toml` do not parse, so both take the id `b` from their file
  // names.
  folders.ship("b.toml", "not toml [");
  folders.ship("z.toml", hpgl_driver("b").text());  // declares the id of the broken file's name
  folders.install("b.toml", "= broken");
  // A folder with a driver's extension passes the name filter, so it becomes an entry whose read
  // fails.
  std::filesystem::create_directories(folders.installed() / "folder.toml");
  folders.install("a.calibration.toml", "not a driver");
  folders.install("notes.txt", "ignored");
  auto c = load();
  // Three entries share the id `b`: the broken shipped one, the one from `z.toml`, and the broken
  // installed one, which goes to the end instead of replacing either.
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/bundled", "b/bundled", "b/bundled", "b/shop", "folder/shop"}));
  EXPECT_FALSE(c[1].driver);
  Json s = c[1].summary();
  EXPECT_EQ(s["label"], "b.toml");
  EXPECT_EQ(s["problem"]["code"], "ZEFT_PLOT_DRIVER_INVALID");
  EXPECT_EQ(s["status"], nullptr);
  EXPECT_EQ(s["revision"], 0);
  // `rfind` limited to position 0 is a starts-with test; the tail comes from the failed read and
  // is not compared.
  EXPECT_EQ(c[4].problem->message.rfind("the file could not be read: ", 0), 0u);
  // The lookup takes the first entry with the id, loaded or not.
  auto found = find_driver(c, "b");
  ASSERT_FALSE(found);
  // The second `b` did load, yet the stored problem of the first is what comes back.
  EXPECT_EQ(found.error(), *c[1].problem);
}

TEST_F(Catalogue, AFileThatIsNotUtf8IsOneEntryWithItsProblem) {
  folders.install("a.toml", hpgl_driver("a").text());
  // 0xFC is ü in Latin-1 but not valid in UTF-8. With 18 characters before it on the line, it sits
  // at column 19, as the message says.
  folders.install("l.toml", "# Schneidplotter f\xFCr Folie\n" + hpgl_driver("l").text());
  folders.install("z.toml", hpgl_driver("z").text());
  auto c = load();
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/shop", "l/shop", "z/shop"}));
  ASSERT_TRUE(c[1].problem);
  // The quoted line shows the bad byte as U+FFFD, whose UTF-8 bytes are EF BF BD, so the message
  // itself is valid text.
  EXPECT_EQ(c[1].problem->message,
            "the driver file does not parse: TOML parse error at line 1, column 19\n"
            "  |\n"
            "1 | # Schneidplotter f\xEF\xBF\xBDr Folie\n"
            "  |                   ^\n"
            "invalid UTF-8\n");
  // The list as the window receives it.
  Json all = Json::array();
  for (const auto& e : c) all.push_back(e.summary());
  EXPECT_NO_THROW(all.dump());
}

TEST_F(Catalogue, DuplicateShippedIdsBothStayAndTheFirstDecides) {
  // Two shipped files with one id are not merged; merging happens when installed entries are
  // added.
  folders.ship("a1.toml", hpgl_driver("a", 1).text());
  folders.ship("a2.toml", hpgl_driver("a", 2).text());
  auto c = load();
  EXPECT_EQ(ids(c), (std::vector<std::string>{"a/bundled", "a/bundled"}));
  auto found = find_driver(c, "a");
  ASSERT_TRUE(found);
  // `a1.toml` sorts before `a2.toml`, so revision 1 is found although revision 2 is higher.
  EXPECT_EQ(found->driver.revision, 1u);
  auto missing = find_driver(c, "q");
  ASSERT_FALSE(missing);
  EXPECT_EQ(to_json(missing.error()).dump(),
            R"({"code":"ZEFT_PLOT_NO_DRIVER","message":"no cutting device called `q` is installed on this )"
            R"(computer. Choose the machine again in the Plot dialog.","subject":"q"})");
}

TEST_F(Catalogue, CalibrationRecordsAppliedRefusedOrUnreadable) {
  folders.ship("a.toml", hpgl_driver("a", 1, "untested").text());
  folders.ship("b.toml", hpgl_driver("b", 2, "untested").text());
  folders.ship("c.toml", hpgl_driver("c", 1, "untested").text());
  plotter::CalibrationRecord r;
  r.driver_id = "a";
  r.driver_revision = 1;
  // At 1016 units per inch, an edge asked for as 10 in that measures 9.9 gives 1016 × 10 / 9.9 =
  // 1026.3, and the 6 in edge gives 1016.0. Their mean, 1021.1, becomes the 1021 expected below.
  r.measured_feed_in = 9.9;
  r.measured_across_in = 6.0;
  folders.install("a.calibration.toml", plotter::write_calibration_toml(r));
  r.driver_id = "b";
  // `b` is shipped as revision 2, so a record taken at revision 1 is refused.
  r.driver_revision = 1;
  folders.install("b.calibration.toml", plotter::write_calibration_toml(r));
  r.driver_id = "c";
  // Id and revision both match `c`, which leaves the schema number as the reason for refusal.
  r.schema = 2;
  folders.install("c.calibration.toml", plotter::write_calibration_toml(r));

  auto c = load();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].driver->geometry.plu_per_inch, 1021u);
  EXPECT_EQ(c[0].driver->status, plotter::DriverStatus::calibrated);
  EXPECT_EQ(c[0].summary()["status"], "calibrated");
  EXPECT_EQ(c[1].driver->status, plotter::DriverStatus::untested);
  const std::string refusal =
      "this calibration was measured against revision 1 of `b` and the installed driver is revision 2. The "
      "description of the machine has changed since the square was cut, so cut it again.";
  ASSERT_EQ(c[1].warnings.size(), 1u);
  EXPECT_EQ(c[1].warnings[0].message, "this machine's calibration no longer applies: " + refusal);
  ASSERT_EQ(c[2].warnings.size(), 1u);
  EXPECT_EQ(c[2].warnings[0].message,
            "this machine's calibration could not be read: calibration schema 2 is not one this build knows");
  EXPECT_EQ(c[2].warnings[0].subject, "c");
  // One line per record, in catalogue order: applied, refused, unreadable.
  EXPECT_EQ(log.records(),
            (std::vector<std::string>{
                info("plot: a is calibrated by this shop — the two edges imply different scales (1026.3 along and "
                     "1016.0 across). A cutter has one resolution, so this is a machine that is not square, a "
                     "mis-measured edge, or the two axes are not what the driver says they are — the mean is used and "
                     "the square should be cut again. it measured 9.900 in along the roll and 6.000 in across where "
                     "10.000 × 6.000 was asked for, so this machine runs 1021 plotter units per inch and not 1016."),
                warn("plot: b's calibration was not applied — " + refusal),
                warn("plot: " + (folders.installed() / "c.calibration.toml").string() +
                     " — calibration schema 2 is not one this build knows")}));

  // Measuring a driver again starts from what its file describes.
  auto bare = load(CatalogueOptions{"a"});
  // 1016 and `untested` are the file's own values: the record is still on disk but was not applied
  // to `a`.
  EXPECT_EQ(bare[0].driver->geometry.plu_per_inch, 1016u);
  EXPECT_EQ(bare[0].driver->status, plotter::DriverStatus::untested);
}

TEST_F(Catalogue, DeclaredIdOutsideTheRuleNeverNamesAFile) {
  // The file is named `x`, but the id it declares contains a step up. The driver folder lies
  // directly inside the data folder, so `../x` would lead to the two files written next.
  folders.install("x.toml", hpgl_driver("../x").text());
  // Where "../x.source" and "../x.calibration.toml" would point.
  PlotFolders::write(folders.data() / "x.source", "zeft");
  // Both files would leave a trace if read: the marker would make the source `zeft`, and this
  // record would add a log line.
  PlotFolders::write(folders.data() / "x.calibration.toml", "schema = 7");
  auto c = load();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].id, "../x");
  EXPECT_EQ(c[0].source, DriverSource::shop);
  EXPECT_FALSE(c[0].driver);
  EXPECT_EQ(to_json(*c[0].problem).dump(),
            R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`../x` is not a usable driver id","subject":null})");
  EXPECT_TRUE(log.records().empty());
  auto found = find_driver(c, "../x");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message, "`../x` is not a usable driver id");
}

TEST(DriverFilePaths, AnEntryThatCannotBeReadIsSkippedAndTheListingGoesOn) {
  using Listed = std::optional<std::expected<std::filesystem::path, std::error_code>>;
  // Mixes good paths, out of order, with two errors, a calibration record, another extension and
  // an upper-case `.TOML`; the last three are turned away by name.
  const std::vector<Listed> listing = {
      std::filesystem::path("/d/zeta.toml"),
      std::unexpected(std::make_error_code(std::errc::permission_denied)),
      std::filesystem::path("/d/alpha.toml"),
      std::filesystem::path("/d/alpha.calibration.toml"),
      std::unexpected(std::make_error_code(std::errc::io_error)),
      std::filesystem::path("/d/notes.txt"),
      std::filesystem::path("/d/beta.TOML"),
      std::filesystem::path("/d/gamma.toml"),
  };
  std::size_t at = 0;
  // The empty `Listed` marks the end, whereas an error in the table is a filled optional and so
  // does not.
  auto next = [&]() -> Listed { return at < listing.size() ? listing[at++] : Listed{}; };
  EXPECT_EQ(driver_file_paths(next),
            (std::vector<std::filesystem::path>{"/d/alpha.toml", "/d/gamma.toml", "/d/zeta.toml"}));
  // Reaching the end of the table shows that neither error stopped the listing.
  EXPECT_EQ(at, listing.size());
}

}  // namespace
}  // namespace zeft::plot
