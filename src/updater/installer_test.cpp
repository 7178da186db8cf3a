/*
 * Runs real installs against a small program folder inside a temporary one, then checks what is on
 * the disk. The fixture creates the folder with a known program and mode; tests build packages
 * beside it, call the installer and compare contents, leftovers and error texts. The flush hook
 * serves as a probe into the middle of an install, both to record its state and to make it fail.
 * The last two tests cover finding the running program and replacing a process, the latter in a
 * forked child.
 */
#include "updater/installer.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "test_support/temp_dir.hpp"
#include "updater/relaunch.hpp"
#include "updater/signing_test_support.hpp"

namespace zeft::updater {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class Installer : public ::testing::Test {
 protected:
  // The mode is 0755 on purpose: it differs from the 0700 that mkdtemp gives, so an install that
  // forgets to carry the rights over is noticed.
  void SetUp() override {
    app_ = dir_.path() / "app";
    fs::create_directories(app_);
    write_file(app_ / "zeft", "old");
    fs::permissions(app_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  // Checks both halves of a failed install: the old program is intact and no staging sibling
  // remains. The prefix follows from the folder name "app" and the installer's naming pattern, so
  // it must change along with either.
  void expect_untouched() {
    EXPECT_EQ(read_file(app_ / "zeft"), "old");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".app.update-"), std::string::npos) << entry.path();
    }
  }
  zeft::test::TempDir dir_;
  fs::path app_;
};

TEST_F(Installer, ReplacesTheFolderAndKeepsItsAccessRights) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  auto installed = install_package(package, {app_, "zeft"});
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(app_ / "zeft"), "#!/bin/sh\necho 1.0.77\n");
  EXPECT_EQ(fs::status(app_).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

// The hook runs at each flush and takes a snapshot of the disk; the order of the install is then
// read off the snapshots.
TEST_F(Installer, FlushesTheNewFolderBeforeTheSwapAndDeletesTheOldOnlyAfterIt) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  struct Seen {
    std::string path;
    bool swapped;    // the program folder holds the new program
    bool old_kept;   // the old program is still on the disk beside it
  };
  std::vector<Seen> seen;
  // Before the swap the sibling holds the new files, so this is false; between swap and deletion
  // it holds "old", so it is true; after deletion there is no sibling and it is false again.
  auto old_kept = [&] {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().starts_with(".app.update-") && fs::exists(entry.path() / "zeft") &&
          read_file(entry.path() / "zeft") == "old") {
        return true;
      }
    }
    return false;
  };
  auto watch = [&](int fd) {
    std::error_code ec;
    // The hook gets just a descriptor; its link under /proc/self/fd tells which path was opened.
    seen.push_back({fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string(),
                    read_file(app_ / "zeft") != "old", old_kept()});
    // Reports success without flushing, which is enough to observe the order.
    return 0;
  };
  auto installed = install_package(package, {app_, "zeft"}, watch);
  ASSERT_TRUE(installed) << installed.error();
  // At the least the program, the staging folder and the parent folder are flushed.
  ASSERT_GE(seen.size(), 3u);
  // The paths from /proc have their links resolved, so the expected one must be resolved as well.
  const std::string parent = fs::canonical(dir_.path()).string();
  // The new program and its folder reach the disk while the old folder is still in place.
  bool program_flushed = false;
  // Leaves out the last snapshot, the parent's, which is the one taken after the swap.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].swapped) << seen[i].path;
    if (seen[i].path.ends_with("/zeft") && seen[i].path.find("/.app.update-") != std::string::npos) program_flushed = true;
  }
  EXPECT_TRUE(program_flushed);
  // Then the folder holding both, with the old files not yet deleted.
  EXPECT_EQ(seen.back().path, parent);
  EXPECT_TRUE(seen.back().swapped);
  EXPECT_TRUE(seen.back().old_kept);
  EXPECT_FALSE(old_kept());
  EXPECT_EQ(read_file(app_ / "zeft"), "#!/bin/sh\necho 1.0.77\n");
}

// The first flush fails, which comes before the swap, so the whole install has to be undone.
TEST_F(Installer, LeavesTheFolderAsItWasWhenTheNewFilesCannotReachTheDisk) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  auto installed = install_package(package, {app_, "zeft"}, [](int) {
    // The installer builds its message from errno, so a hook that returns -1 must set it.
    errno = EIO;
    return -1;
  });
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("the new program folder could not be written to the disk: ")) << installed.error();
  expect_untouched();
}

TEST_F(Installer, RefusesBrokenPackagesAndLeavesTheFolderAsItWas) {
  auto not_a_tarball = dir_.path() / "junk.tar.gz";
  write_file(not_a_tarball, "this is not an archive");
  auto without_program = test::make_package(dir_.path(), "1.0.77", /*with_program=*/false);
  // A "zeft" that is not executable is not the program.
  auto content = dir_.path() / "plain";
  fs::create_directories(content);
  write_file(content / "zeft", "data");
  // The archive records this mode, so the file arrives under the right name but without the
  // owner's execute bit.
  fs::permissions(content / "zeft", fs::perms::owner_read | fs::perms::owner_write);
  auto plain = dir_.path() / "plain.tar";
  // Packs the contents of the folder, not the folder itself, so "zeft" lands at the root where the
  // installer looks for it.
  test::run_or_throw({"tar", "-cf", plain.string(), "-C", content.string(), "."});

  struct Case {
    fs::path package;
    const char* error_start;
  } cases[] = {
      {not_a_tarball, "the update package could not be unpacked: "},
      {dir_.path() / "missing.tar.gz", "the update package could not be unpacked: "},
      {without_program, "the update package does not contain the program zeft"},
      {plain, "the update package does not contain the program zeft"},
  };
  for (const auto& c : cases) {
    auto installed = install_package(c.package, {app_, "zeft"});
    ASSERT_FALSE(installed) << c.package;
    EXPECT_TRUE(installed.error().starts_with(c.error_start)) << installed.error();
    // Checked inside the loop, so a leftover is pinned to the package that caused it.
    expect_untouched();
  }
}

// The package is valid here, so each refusal must come from the target. The /usr/bin cases name
// the machine's real folder and rely on being refused before anything is written.
TEST_F(Installer, RefusesFoldersItMustNotReplace) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  fs::create_directories(dir_.path() / "build");
  write_file(dir_.path() / "build" / "CMakeCache.txt", "# a build tree\n");
  write_file(dir_.path() / "build" / "zeft", "dev");
  struct Case {
    InstallTarget target;
    std::string error;
  } cases[] = {
      {{"/usr/bin", "zeft"},
       "the program folder /usr/bin is shared with other programs; update through the system's package manager"},
      {{"/usr/bin/", "zeft"},
       "the program folder /usr/bin is shared with other programs; update through the system's package manager"},
      {{dir_.path() / "absent", "zeft"}, "the program folder " + (dir_.path() / "absent").string() + " does not exist"},
      {{app_, ""}, "not a program name: \"\""},
      {{dir_.path() / "build", "zeft"},
       "the program runs from a build folder (" + (dir_.path() / "build").string() +
           "), not an installation; it is not updated"},
      {{app_, "../zeft"}, "not a program name: \"../zeft\""},
  };
  for (const auto& c : cases) {
    auto installed = install_package(package, c.target);
    ASSERT_FALSE(installed) << c.target.dir;
    EXPECT_EQ(installed.error(), c.error);
  }
  expect_untouched();
  // The folder is writable and holds a "zeft", so the CMakeCache.txt alone is what protects it.
  EXPECT_EQ(read_file(dir_.path() / "build" / "zeft"), "dev");
}

// Expects the test executable to be called "updater_tests"; renaming it in the build breaks this
// test.
TEST(RunningInstallTarget, IsThisProgram) {
  auto target = running_install_target();
  ASSERT_TRUE(target) << target.error();
  EXPECT_EQ(target->program_name, "updater_tests");
  EXPECT_TRUE(fs::is_regular_file(target->dir / target->program_name));
}

TEST(Relaunch, ReplacesTheProcessWithTheProgram) {
  // A successful relaunch never returns, so it is tried in a child and the test process stays to
  // judge the result.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<std::string> args = {"-c", "exit 7"};
    relaunch("/bin/sh", args);
    // _exit skips the exit handlers and buffers copied from the parent. The code 99 cannot be
    // mistaken for the 7 that the shell returns.
    _exit(99);  // relaunch came back: it failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code has meaning only if the child exited by itself and was not ended by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);

  std::vector<std::string> none;
  // No child is needed here: the program does not exist, so the call comes back with the reason.
  std::string why = relaunch("/nonexistent/zeft", none);
  EXPECT_EQ(why, "the program /nonexistent/zeft could not be started: No such file or directory");
}

}  // namespace
}  // namespace zeft::updater
