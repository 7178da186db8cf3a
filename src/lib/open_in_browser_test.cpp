/*
 * Runs open_in_browser against a shell script named xdg-open, in a temporary folder that becomes
 * the whole PATH. The script leaves its arguments in a record file, which the tests wait for and
 * compare, while /proc shows whether children of the test process remain. PATH belongs to the
 * whole process, so the fixture saves it before each test and puts it back afterwards.
 */
#include "lib/open_in_browser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <unistd.h>

#include "test_support/read_file.hpp"
#include "test_support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using zeft::test::read_file;

// A recording xdg-open: writes its argument count and arguments, then waits
// `linger` seconds and exits with `status`.
void write_stub(const fs::path& bin, const fs::path& record, int linger, int status) {
  fs::create_directories(bin);
  // The record is written under a .tmp name and then renamed, so a reader that finds it finds it
  // whole. mv and sleep are called by full path because PATH holds nothing but the test's own
  // folder.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexec >/dev/null 2>&1\n"
                                  << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                                  << record.string() << ".tmp' && /bin/mv '" << record.string() << ".tmp' '"
                                  << record.string() << "'\n"
                                  << "/bin/sleep " << linger << "\nexit " << status << "\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
}

bool wait_for(const fs::path& p, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look, in case the file appeared during the final sleep.
  return fs::exists(p);
}

// Children of this process; with `only_ended`, those that have ended but were
// not collected.
int children(bool only_ended) {
  int count = 0;
  std::string me = std::to_string(getpid());
  for (auto& e : fs::directory_iterator("/proc")) {
    std::string stat = read_file(e.path() / "stat");
    // The command name stands in parentheses and may itself hold spaces or ")", so the fields are
    // read from after the last one: "12 (a) b) S 7" gives state S and parent 7.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == me && (!only_ended || state == "Z")) ++count;
  }
  return count;
}

struct OpenInBrowser : ::testing::Test {
  zeft::test::TempDir tmp;
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
};

}  // namespace

TEST_F(OpenInBrowser, PassesTheAddressAsOneArgumentWithoutWaiting) {
  fs::path record = tmp.path() / "args";
  // The script lingers for 2 seconds, so a call that waited for it would break the 1 second limit
  // below.
  write_stub(tmp.path() / "bin", record, 2, 0);
  setenv("PATH", (tmp.path() / "bin").c_str(), 1);
  // A shell would split or run parts of this text; one unchanged argument shows that none handled
  // it.
  const std::string address = "https://example.com/a b?x=1&y=$(touch nope);|`id` 'q' \"w\"";
  auto start = std::chrono::steady_clock::now();
  auto r = zeft::open_in_browser(address);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the launcher must not be waited for";
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(wait_for(record, 5s));
  EXPECT_EQ(read_file(record), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "nope"));
}

TEST_F(OpenInBrowser, FailingLauncherStillCountsAndIsReaped) {
  fs::path record = tmp.path() / "args";
  write_stub(tmp.path() / "bin", record, 0, 4);
  setenv("PATH", (tmp.path() / "bin").c_str(), 1);
  // The script's exit status 4 comes too late to matter: success means only that the launcher was
  // started.
  ASSERT_TRUE(zeft::open_in_browser("https://a.example/"));
  ASSERT_TRUE(zeft::open_in_browser("https://b.example/"));
  ASSERT_TRUE(wait_for(record, 5s));
  // Both launchers end at once; neither stays behind as a zombie. A launcher
  // still running or not yet collected is still our child, so wait for none.
  auto end = std::chrono::steady_clock::now() + 5s;
  while (children(false) > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(children(true), 0);
  EXPECT_EQ(children(false), 0);
}

TEST_F(OpenInBrowser, NoLauncherOnThePath) {
  fs::create_directories(tmp.path() / "empty");
  setenv("PATH", (tmp.path() / "empty").c_str(), 1);
  auto r = zeft::open_in_browser("https://example.com/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ZEFT_INTERNAL: could not open a browser (No such file or directory)");
}
