/*
 * Runs real installs in the fixture's own folders and compares the files left behind, the log
 * records and the returned summary or error. A replaced flush function shows what was on the disk
 * at each flush and can make one fail. Other cases put a filled folder where the marker belongs,
 * or ship a newer copy of the driver, to reach the refusal and the catalogue's choice.
 */
#include "plot/install_driver.hpp"

#include <gtest/gtest.h>

#include "plot/plot_test_support.hpp"
#include "test_support/log_capture.hpp"

namespace zeft::plot {
namespace {

using test::hpgl_driver;
using test::PlotFolders;
namespace fs = std::filesystem;

class Install : public ::testing::Test {
 protected:
  // Sorted because directory iteration has no fixed order. The error code keeps a folder that
  // cannot be opened from throwing; it then reads as an empty list.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folders.installed(), ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string info(const std::string& m) { return "[zeft_cutter_lib::plot][INFO] " + m; }

  zeft::test::LogCapture log;
  NullEventSink events;
  PlotFolders folders;
  // Initialised from `folders` and `events`, so it has to stay declared after both.
  AppHandle app = folders.app(events);
};

// What each flush saw: the flushed path and whether the driver file was in place yet.
struct SeenFlush {
  std::string path;
  bool target_there;
  bool operator==(const SeenFlush&) const = default;
};

TEST_F(Install, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  const fs::path target = folders.installed() / "graphtec-ce7000-60.toml";
  std::vector<SeenFlush> seen;
  // The flush function gets only a descriptor, so the path is read back through Linux's
  // /proc/self/fd link. Checking the target at the same moment tells which side of the rename the
  // flush ran on.
  auto watch = [&](int fd) {
    std::error_code ec;
    seen.push_back({fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string(), fs::exists(target)});
    return 0;
  };
  auto r = install_driver(app, hpgl_driver("graphtec-ce7000-60", 2).text(), false, watch);
  ASSERT_TRUE(r) << r.error().message;
  // The /proc link gives a resolved path, so the expected folder has to be resolved too.
  const std::string dir = fs::canonical(folders.installed()).string();
  EXPECT_EQ(seen, (std::vector<SeenFlush>{{dir + "/graphtec-ce7000-60.toml.tmp", false}, {dir, true}}));

  // A file that cannot reach the disk is not put in place.
  const std::string before = PlotFolders::read(target);
  // Fails the way fsync does, with -1 and errno. The first flush is the temporary file's, so
  // revision 3 stops before the rename and revision 2 must still be readable.
  auto failed = install_driver(app, hpgl_driver("graphtec-ce7000-60", 3).text(), false, [](int) {
    errno = EIO;
    return -1;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(PlotFolders::read(target), before);
  EXPECT_EQ(files(), (std::vector<std::string>{"graphtec-ce7000-60.toml"}));
}

TEST_F(Install, TrustedThenUntrustedKeepsTheTextAndMovesTheMarker) {
  // The trailing comment and CRLF would be lost if the parsed driver were written out again
  // instead of the text received.
  const std::string text = hpgl_driver("graphtec-ce7000-60", 2).text() + "# exactly as sent\r\n";
  auto first = install_driver(app, text, true);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ((*first)["id"], "graphtec-ce7000-60");
  EXPECT_EQ((*first)["source"], "zeft");
  EXPECT_EQ(files(), (std::vector<std::string>{"graphtec-ce7000-60.source", "graphtec-ce7000-60.toml"}));
  EXPECT_EQ(PlotFolders::read(folders.installed() / "graphtec-ce7000-60.toml"), text);
  EXPECT_EQ(PlotFolders::read(folders.installed() / "graphtec-ce7000-60.source"), "zeft");

  // A leftover temporary file of an earlier failed install is simply overwritten.
  PlotFolders::write(folders.installed() / "graphtec-ce7000-60.toml.tmp", "stale");
  auto second = install_driver(app, text, false);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ((*second)["source"], "shop");
  EXPECT_EQ(files(), (std::vector<std::string>{"graphtec-ce7000-60.toml"}));
  EXPECT_EQ(log.records(), (std::vector<std::string>{
                               info("plot: installed driver graphtec-ce7000-60 revision 2 (from ZEFT)"),
                               info("plot: installed driver graphtec-ce7000-60 revision 2 (from this computer)")}));
}

TEST_F(Install, RefusalsWriteNothing) {
  struct Case {
    std::string text;
    std::string error;
  };
  // One case for each kind of bad id: capitals, 65 characters, a path, an underscore and a
  // non-ASCII letter.
  const std::vector<Case> cases = {
      {hpgl_driver("Graphtec-CE7000").text(),
       R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`Graphtec-CE7000` is not a usable driver id","subject":null})"},
      {hpgl_driver(std::string(65, 'a')).text(), R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`)" +
                                                     std::string(65, 'a') +
                                                     R"(` is not a usable driver id","subject":null})"},
      {hpgl_driver("../x").text(),
       R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`../x` is not a usable driver id","subject":null})"},
      {hpgl_driver("under_score").text(),
       R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`under_score` is not a usable driver id","subject":null})"},
      {hpgl_driver("caf\xc3\xa9").text(),
       R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`café` is not a usable driver id","subject":null})"},
  };
  for (const auto& c : cases) {
    // Installed as trusted, which shows that trust does not get an id past the check.
    auto r = install_driver(app, c.text, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(to_json(r.error()).dump(), c.error);
  }
  // Validation speaks first, even when the id is unusable as well.
  auto invalid = install_driver(app, hpgl_driver("Bad.Id").set("revision", "\"x\"").text(), false);
  // The revision is a string here, so parsing fails first and the message is not the one about the
  // id.
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "ZEFT_PLOT_DRIVER_INVALID");
  EXPECT_NE(invalid.error().message, "`Bad.Id` is not a usable driver id");
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(log.records().empty());

  // 64 characters is the longest id accepted, one less than the refused case above.
  auto longest = install_driver(app, hpgl_driver(std::string(64, 'a')).text(), false);
  EXPECT_TRUE(longest) << longest.error().message;
}

TEST_F(Install, AnUnremovableOldMarkerStopsAnUntrustedInstall) {
  // Leaves revision 1 in place, so the refused install has an older text it must not touch.
  ASSERT_TRUE(install_driver(app, hpgl_driver("m", 1).text(), true));
  // A marker that cannot be removed: a folder with something in it.
  fs::remove(folders.installed() / "m.source");
  PlotFolders::write(folders.installed() / "m.source" / "inside", "x");
  auto r = install_driver(app, hpgl_driver("m", 2).text(), false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "ZEFT_PLOT_UNKNOWN");
  // A match at position 0 means the message starts with this text; the rest comes from the system
  // and may differ.
  EXPECT_EQ(r.error().message.rfind("the old source marker of `m` could not be removed, so nothing was installed: ", 0),
            0u);
  EXPECT_FALSE(r.error().subject);
  EXPECT_EQ(PlotFolders::read(folders.installed() / "m.toml"), hpgl_driver("m", 1).text());
  EXPECT_FALSE(fs::exists(folders.installed() / "m.toml.tmp"));
}

// The file for revision 4 is written all the same, but the catalogue prefers the shipped revision
// 5, and the answer describes that one.
TEST_F(Install, OlderCatalogueCopyAnswersTheShippedSummary) {
  folders.ship("s.toml", hpgl_driver("s", 5).text());
  auto r = install_driver(app, hpgl_driver("s", 4).text(), true);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ((*r)["source"], "bundled");
  EXPECT_EQ((*r)["revision"], 5);
  EXPECT_TRUE(fs::exists(folders.installed() / "s.toml"));
}

}  // namespace
}  // namespace zeft::plot
