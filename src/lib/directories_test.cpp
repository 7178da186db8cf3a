/*
 * Runs the lookups against temporary folders, reached through environment variables or through the
 * places given to an AppHandle. The free functions and the AppHandle methods are held to the same
 * layout, and failures are checked down to their code and text.
 */
#include "lib/directories.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/app_handle.hpp"
#include "test_support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zeft;

TEST(Directories, DataAndLogFollowXdgDataHome) {
  test::TempDir tmp;
  ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
  EXPECT_EQ(*data_dir(), tmp.path() / "app.zeft.cutter");
  EXPECT_EQ(*log_dir(), tmp.path() / "app.zeft.cutter" / "logs");
  NullEventSink events;
  AppHandle app(events);
  EXPECT_EQ(*app.data_dir(), tmp.path() / "app.zeft.cutter");
}

TEST(Directories, InstalledDriverDirIsMadeWithItsParents) {
  test::TempDir tmp;
  NullEventSink events;
  // Neither a nor b exists yet, so the call has to make three levels, drivers included.
  AppHandle app(events, AppHandle::Places{std::nullopt, tmp.path() / "a" / "b"});
  auto dir = app.installed_driver_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, tmp.path() / "a" / "b" / "drivers");
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_TRUE(app.installed_driver_dir());  // again, existing
}

TEST(Directories, InstalledDriverDirFailures) {
  auto no_data = installed_driver_dir(std::unexpected(std::string("HOME is not set")));
  ASSERT_FALSE(no_data);
  EXPECT_EQ(no_data.error(), command_error("ZEFT_PLOT_UNKNOWN", "no application directory: HOME is not set"));

  test::TempDir tmp;
  // A plain file stands where the data folder should be, so a folder cannot be made below it and
  // the system's reason ends the message.
  std::ofstream(tmp.path() / "file") << "x";
  auto blocked = installed_driver_dir(tmp.path() / "file");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "ZEFT_PLOT_UNKNOWN");
  EXPECT_EQ(blocked.error().subject, std::nullopt);
  EXPECT_EQ(blocked.error().message,
            "the driver directory could not be made at " + (tmp.path() / "file" / "drivers").string() + ": Not a directory");
}

TEST(Directories, ResourceDirFromTheEnvironmentAndRelativeLookups) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "drivers");
  ::setenv("ZEFT_RESOURCE_DIR", tmp.path().c_str(), 1);
  EXPECT_EQ(*resource_dir(), tmp.path());
  NullEventSink events;
  AppHandle app(events);
  EXPECT_EQ(*app.resource_path("drivers"), tmp.path() / "drivers");
  // A relative path that climbs out of the resource folder and an absolute path are both refused.
  EXPECT_FALSE(app.resource_path("../etc/passwd"));
  EXPECT_FALSE(app.resource_path("/etc"));

  ::setenv("ZEFT_RESOURCE_DIR", (tmp.path() / "nope").c_str(), 1);
  // The override names a folder that does not exist, which must be an error and not a reason to
  // fall back to the candidates.
  auto missing = resource_dir();
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("does not exist"), std::string::npos);
  ::unsetenv("ZEFT_RESOURCE_DIR");
}

}  // namespace
