/*
 * Checks the private mask and the folder functions by the modes that files and folders really end
 * up with. The mask and the environment belong to the whole process, so the tests that change them
 * do it in a forked child, which leaves its findings in a file for the parent to compare. Programs
 * started for the user are played by small scripts that record the mask they received. Cases about
 * another account's files need chown and run only as root.
 */
#include "lib/private_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "lib/directories.hpp"
#include "lib/log.hpp"
#include "lib/open_in_browser.hpp"
#include "plot/driver_files.hpp"
#include "test_support/read_file.hpp"
#include "test_support/temp_dir.hpp"
#include "transport/child_process.hpp"
#include "updater/relaunch.hpp"
#include "updater/run_program.hpp"

namespace fs = std::filesystem;
using zeft::test::read_file;

namespace {

unsigned mode_of(const fs::path& p) {
  struct stat info {};
  // This value lies outside 07777, so a path that cannot be examined never equals an expected
  // mode. lstat reports on a link itself, not on its target.
  if (::lstat(p.c_str(), &info) != 0) return 01000000;
  return info.st_mode & 07777;
}

// The mode is set after creation because the mask would cut one given at creation: 0666 under 022
// would come out as 0644.
void write(const fs::path& p, unsigned mode) {
  std::ofstream(p) << "x";
  ::chmod(p.c_str(), mode);
}

// Only the last folder gets the mode; parents made on the way keep what the mask gave them, so a
// test that cares about those sets them itself.
void folder(const fs::path& p, unsigned mode) {
  fs::create_directories(p);
  ::chmod(p.c_str(), mode);
}

// Runs `body` in a child process (the file mask is the whole process's) and
// answers what it wrote to the file it is given.
std::string in_child(const std::function<void(const fs::path& out)>& body) {
  zeft::test::TempDir tmp;
  fs::path out = tmp.path() / "out";
  pid_t pid = fork();
  if (pid == 0) {
    body(out);
    // The body has returned, so its local streams are written out and closed. _exit then skips the
    // exit handlers and the stdio buffers that the child copied from the parent.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A body reports a failed step by ending the child with 1, which shows up here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return read_file(out);
}

std::string wait_for_text(const fs::path& p) {
  // At most 500 rounds of 10 ms, about 5 seconds; a program started without waiting may write its
  // file late.
  for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return read_file(p);
}

}  // namespace

TEST(PrivateFiles, ClosingAFolderTakesGroupAndOthersRightsFromWhatIsTheUsers) {
  zeft::test::TempDir tmp;
  fs::path top = tmp.path() / "app";
  folder(top / "logs", 0755);
  folder(top / "webview" / "localstorage", 0777);
  ::chmod(top.c_str(), 0755);
  ::chmod((top / "webview").c_str(), 0750);
  write(top / "logs" / "ZEFT Software.log", 0644);
  write(top / "webview" / "localstorage" / "zeft_localhost_0.localstorage", 0666);
  write(top / "tool", 0755);
  // No right of group or others is set, so close_entry returns before the chmod.
  write(top / "already.toml", 0600);
  write(tmp.path() / "outside.txt", 0644);
  fs::create_symlink(tmp.path() / "outside.txt", top / "link");
  bool root = ::geteuid() == 0;
  // Giving a file to another account takes root. Its owner then differs from the effective user,
  // and close_entry leaves it alone.
  if (root) {
    write(top / "someone-else.txt", 0644);
    ASSERT_EQ(::chown((top / "someone-else.txt").c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(zeft::close_folder(top), std::vector<std::string>{});

  EXPECT_EQ(mode_of(top), 0700u);
  EXPECT_EQ(mode_of(top / "logs"), 0700u);
  EXPECT_EQ(mode_of(top / "webview"), 0700u);
  EXPECT_EQ(mode_of(top / "webview" / "localstorage"), 0700u);
  EXPECT_EQ(mode_of(top / "logs" / "ZEFT Software.log"), 0600u);
  EXPECT_EQ(mode_of(top / "webview" / "localstorage" / "zeft_localhost_0.localstorage"), 0600u);
  // Only the rights of group and others go: 0755 becomes 0700, so the owner can still run the
  // tool.
  EXPECT_EQ(mode_of(top / "tool"), 0700u);
  EXPECT_EQ(mode_of(top / "already.toml"), 0600u);
  EXPECT_EQ(mode_of(tmp.path() / "outside.txt"), 0644u) << "the file behind a link is not the folder's";
  if (root) {
    EXPECT_EQ(mode_of(top / "someone-else.txt"), 0644u) << "another account's file is left alone";
  }
}

TEST(PrivateFiles, ClosingFollowsOnlyTheFolderItselfAndLeavesAnotherAccountsFolder) {
  zeft::test::TempDir tmp;
  folder(tmp.path() / "elsewhere" / "data", 0755);
  write(tmp.path() / "elsewhere" / "data" / "a.toml", 0644);
  fs::create_symlink(tmp.path() / "elsewhere" / "data", tmp.path() / "app");
  // stat and the directory iterator both follow a link given as the starting folder, so the
  // closing reaches the real folder and the file in it.
  EXPECT_EQ(zeft::close_folder(tmp.path() / "app"), std::vector<std::string>{});
  EXPECT_EQ(mode_of(tmp.path() / "elsewhere" / "data"), 0700u);
  EXPECT_EQ(mode_of(tmp.path() / "elsewhere" / "data" / "a.toml"), 0600u);

  EXPECT_EQ(zeft::close_folder(tmp.path() / "missing"), std::vector<std::string>{});
  if (::geteuid() == 0) {
    folder(tmp.path() / "theirs", 0755);
    write(tmp.path() / "theirs" / "b.txt", 0644);
    ASSERT_EQ(::chown((tmp.path() / "theirs").c_str(), 65534, 65534), 0);
    // b.txt still belongs to this user and would be closed if the walk reached it. The owner check
    // on the top folder returns first, so both modes stay.
    EXPECT_EQ(zeft::close_folder(tmp.path() / "theirs"), std::vector<std::string>{});
    EXPECT_EQ(mode_of(tmp.path() / "theirs"), 0755u);
    EXPECT_EQ(mode_of(tmp.path() / "theirs" / "b.txt"), 0644u);
  }
}

TEST(PrivateFiles, ProgramFoldersAreClosedAtStart) {
  zeft::test::TempDir tmp;
  std::string out = in_child([&](const fs::path& result) {
    ::umask(022);
    // Both variables lead into the temporary folder, and only the child's environment changes.
    setenv("HOME", tmp.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp.path() / "share").c_str(), 1);
    folder(tmp.path() / "share" / "app.zeft.cutter" / "webview", 0755);
    write(tmp.path() / "share" / "app.zeft.cutter" / "webview" / "storage.db", 0644);
    folder(tmp.path() / ".cache" / "app.zeft.cutter", 0755);
    write(tmp.path() / ".cache" / "app.zeft.cutter" / "hsts-storage.sqlite", 0644);
    zeft::close_program_folders();
    std::ofstream(result) << fmt::format("{:o} {:o} {:o} {:o}", mode_of(tmp.path() / "share" / "app.zeft.cutter"),
                                         mode_of(tmp.path() / "share" / "app.zeft.cutter" / "webview" / "storage.db"),
                                         mode_of(tmp.path() / ".cache" / "app.zeft.cutter"),
                                         mode_of(tmp.path() / ".cache" / "app.zeft.cutter" / "hsts-storage.sqlite"));
  });
  // In order: the data folder, the file in its webview folder, the cache folder, the file in that.
  EXPECT_EQ(out, "700 600 700 600");
}

TEST(PrivateFiles, NewFoldersAndTheProgramsOwnFilesAreTheUsersAloneWhateverTheMask) {
  zeft::test::TempDir tmp;
  std::string out = in_child([&](const fs::path& result) {
    ::umask(022);
    std::ofstream text(result);
    // An error_code is true when it holds an error, so this ends the child with 1 if the folders
    // could not be made.
    if (zeft::make_private_folders(tmp.path() / "a" / "b" / "c")) _exit(1);
    text << fmt::format("{:o} {:o} ", mode_of(tmp.path() / "a"), mode_of(tmp.path() / "a" / "b" / "c"));
    zeft::log::Options options;
    options.dir = tmp.path() / "logs";
    options.to_stdout = false;
    // The limit is kept small against eight records, so that the modes of rotated files are
    // checked as well.
    options.limit_bytes = 200;
    if (!zeft::log::init(options)) _exit(1);
    for (int i = 0; i < 8; ++i) zeft::log::info("zeft_cutter_lib", "record {} of a log that rotates", i);
    zeft::log::shutdown();
    // Equal modes fall together in the set, so a lone "600" means that every entry has it; one
    // file at 0644 would give "600,644".
    std::set<unsigned> files;
    for (const auto& entry : fs::directory_iterator(options.dir)) files.insert(mode_of(entry.path()));
    text << fmt::format("{:o} {} ", fmt::join(files, ","), fs::exists(options.dir / "ZEFT Software.log"));
    text << fmt::format("{:o} ", mode_of(options.dir));
    (void)zeft::plot::write_file(tmp.path() / "generic.calibration.toml", "x");
    text << fmt::format("{:o}", mode_of(tmp.path() / "generic.calibration.toml"));
  });
  // Two new folders, the log and its rotated files, the log folder, a file of the driver folder.
  EXPECT_EQ(out, "700 700 600 true 700 600");
}

TEST(PrivateFiles, TheMaskIsPrivateAndProgramsStartedForTheUserGetTheUsersBack) {
  zeft::test::TempDir tmp;
  fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin);
  // Each stand-in writes the mask it was started with.
  for (const char* name : {"xdg-open", "lp", "tar"}) {
    std::ofstream(bin / name) << "#!/bin/sh\numask > '" << (tmp.path() / name).string() << "'\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  std::string out = in_child([&](const fs::path& result) {
    ::umask(022);
    zeft::use_private_file_mask();
    // The scripts' folder comes first, so they are found before system programs of the same names.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    std::ofstream text(result);
    // The widest usual modes are asked for, so the result shows the mask alone: 0666 without 077
    // is 0600, and 0777 without 077 is 0700.
    int fd = ::open((tmp.path() / "made").c_str(), O_WRONLY | O_CREAT, 0666);
    ::close(fd);
    ::mkdir((tmp.path() / "made-folder").c_str(), 0777);
    text << fmt::format("{:o} {:o} ", mode_of(tmp.path() / "made"), mode_of(tmp.path() / "made-folder"));
    (void)zeft::open_in_browser("https://example.test/");
    auto lp = zeft::transport::ChildProcess::start("lp", {}, zeft::transport::ChildInput::null_device);
    if (lp) lp->run_to_end(std::chrono::seconds(10), std::chrono::milliseconds(10));
    (void)zeft::updater::run_program({"tar"}, std::chrono::seconds(10));
    // The shell prints four digits and a line end; taking four characters keeps all the answers on
    // one line.
    for (const char* name : {"xdg-open", "lp", "tar"}) text << wait_for_text(tmp.path() / name).substr(0, 4) << ' ';
    // Made after the three starts, so 600 here shows that the private mask is back in force.
    fd = ::open((tmp.path() / "made-after").c_str(), O_WRONLY | O_CREAT, 0666);
    ::close(fd);
    text << fmt::format("{:o}", mode_of(tmp.path() / "made-after"));
  });
  EXPECT_EQ(out, "600 700 0022 0022 0022 600");

  // A restart (after an update) starts the new program with the user's mask, not the private one.
  std::string relaunched = in_child([&](const fs::path& result) {
    ::umask(022);
    zeft::use_private_file_mask();
    std::ofstream(bin / "zeft") << "#!/bin/sh\numask > '" << result.string() << "'\n";
    // The script was created under mask 077 without the right to execute, which this adds for the
    // owner.
    fs::permissions(bin / "zeft", fs::perms::owner_all);
    (void)zeft::updater::relaunch(bin / "zeft", {});
    // The test counts on relaunch not returning: if it does, the child ends with 1 and the check
    // in in_child fails.
    _exit(1);
  });
  EXPECT_EQ(relaunched, "0022\n");
}
