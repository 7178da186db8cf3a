/*
 * Tests the name cleaning directly on strings and the program chain through stub shell scripts.
 * StubPrograms points PATH at a temporary folder, and each script leaves a record of its arguments
 * there, which shows whether it ran and how. The last tests check the order of the reply's keys
 * and run the whole command through an AppHandle. PATH belongs to the whole process, so these
 * tests must not run at the same time inside one process.
 */
#include "lib/shell_info.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zeft;

// PATH holds only stub scutil / hostname scripts written by the test.
class StubPrograms {
 public:
  StubPrograms() {
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
  }
  ~StubPrograms() { ::setenv("PATH", old_path_.c_str(), 1); }

  // A program whose body is a /bin/sh script; it records its arguments in <name>.ran.
  void add(const std::string& name, const std::string& body) {
    fs::path p = dir_.path() / name;
    // The record is written before the body runs, so a script that fails, is killed or hangs still
    // counts as run. The temporary stream closes at the end of the statement, so the script is
    // complete before it can be started.
    std::ofstream(p) << "#!/bin/sh\necho \"$@\" > '" << (dir_.path() / (name + ".ran")).string() << "'\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  bool ran(const std::string& name) const { return fs::exists(dir_.path() / (name + ".ran")); }
  std::string args(const std::string& name) const {
    // Without a record the read fails and the line stays empty.
    std::ifstream in(dir_.path() / (name + ".ran"));
    std::string line;
    std::getline(in, line);
    return line;
  }

 private:
  // Destroyed after the destructor body, when PATH no longer names this folder.
  test::TempDir dir_;
  std::string old_path_;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HostName, CleanUpRules) {
  struct Case {
    const char* what;
    std::string output;
    std::optional<std::string> expected;
  };
  // 60 characters but 120 bytes, so a limit counted in bytes would fail this case.
  const std::string cyr60 = repeat("Ж", 60);
  // The "\x85" literal ends before "b" because a hex escape would take the b as another digit. In
  // the invalid case 0xE9 opens a three-byte sequence that "-" breaks off, so that byte alone is
  // replaced.
  const std::vector<Case> cases = {
      {"plain with line end", "shop-mac\n", "shop-mac"},
      {"80 characters keep 60", repeat("a", 80) + "\n", repeat("a", 60)},
      {"60 Cyrillic letters whole", cyr60 + "\n", cyr60},
      {"61 Cyrillic letters cut", cyr60 + "Я", cyr60},
      {"tab and line feed inside dropped", "shop\tfront\ndesk\n", "shopfrontdesk"},
      {"blanks at the 60th character trimmed", repeat("b", 55) + "     " + "tail", repeat("b", 55)},
      {"leading and trailing unicode spaces", "\xC2\xA0\xE2\x80\x83 name \xE3\x80\x80\n", "name"},
      {"white space only", " \t\n ", std::nullopt},
      {"empty", "", std::nullopt},
      {"controls only", "\x01\x02\x7f", std::nullopt},
      {"C1 control dropped", "a\xC2\x85" "b", "ab"},
      {"invalid UTF-8 replaced", "caf\xE9-pc", "caf\xEF\xBF\xBD-pc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clean_host_name(c.output), c.expected);
  }
}

TEST(HostName, FirstProgramSucceeding) {
  StubPrograms stubs;
  stubs.add("scutil", "printf 'Front Desk Mac\\n'");
  stubs.add("hostname", "echo other");
  EXPECT_EQ(find_host_name(host_name_programs()), "Front Desk Mac");
  EXPECT_EQ(stubs.args("scutil"), "--get ComputerName");
  EXPECT_FALSE(stubs.ran("hostname"));
}

TEST(HostName, WhiteSpaceOnlyOutputIsNullWithoutFallback) {
  StubPrograms stubs;
  // Status 0 ends the chain even when the cleaned name is empty, so hostname must leave no record.
  stubs.add("scutil", "printf '  \\t \\n'");
  stubs.add("hostname", "echo other");
  EXPECT_EQ(find_host_name(host_name_programs()), std::nullopt);
  EXPECT_FALSE(stubs.ran("hostname"));
}

TEST(HostName, FallsBackToHostnameWhenScutilIsMissingOrFails) {
  {
    StubPrograms stubs;  // no scutil at all: the Linux case
    stubs.add("hostname", "echo workshop");
    EXPECT_EQ(find_host_name(host_name_programs()), "workshop");
    EXPECT_EQ(stubs.args("hostname"), "-s");
  }
  {
    StubPrograms stubs;
    // A usable name is printed before the failure, which shows that output counts only with status
    // 0.
    stubs.add("scutil", "echo not-this; exit 1");
    stubs.add("hostname", "echo workshop");
    EXPECT_EQ(find_host_name(host_name_programs()), "workshop");
  }
  {
    StubPrograms stubs;
    // $$ is the script's own process id, so it ends by a signal instead of a status.
    stubs.add("scutil", "echo not-this; kill -9 $$");
    stubs.add("hostname", "echo workshop");
    EXPECT_EQ(find_host_name(host_name_programs()), "workshop");
  }
}

TEST(HostName, BothFailingIsNull) {
  StubPrograms stubs;
  stubs.add("scutil", "exit 3");
  stubs.add("hostname", "exit 1");
  EXPECT_EQ(find_host_name(host_name_programs()), std::nullopt);
  // Shows that the chain went on past scutil and found no name at its end.
  EXPECT_TRUE(stubs.ran("hostname"));
}

TEST(HostName, HangingProgramIsKilledAfterTheTimeLimit) {
  // 2 s of the limit, then the fallback answers.
  StubPrograms stubs;
  // The absolute path is needed because PATH holds only the stubs. exec replaces the shell, so the
  // started process itself sleeps rather than a child of it.
  stubs.add("scutil", "exec /bin/sleep 30");
  stubs.add("hostname", "echo workshop");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(find_host_name(host_name_programs()), "workshop");
  auto took = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 100 ms of slack under the 2000 ms limit; the upper one lies far below
  // the 30 s sleep.
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(5000));
}

TEST(ShellInfo, ReplyKeysInOrder) {
  Json reply = shell_info_reply("1.0.76", std::string("shop"));
  std::vector<std::string> keys;
  // The expected order is the one in which the reply's keys are assigned, not the alphabetical
  // one.
  for (auto it = reply.begin(); it != reply.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "framework_version", "platform", "arch", "hostname"}));
  EXPECT_EQ(reply["app_version"], "1.0.76");
  EXPECT_EQ(reply["platform"], "linux");
  EXPECT_EQ(reply["hostname"], "shop");
  EXPECT_TRUE(shell_info_reply("1.0.76", std::nullopt)["hostname"].is_null());
  // three dotted numbers
  std::string fv = reply["framework_version"];
  EXPECT_EQ(std::count(fv.begin(), fv.end(), '.'), 2) << fv;
}

TEST(ShellInfo, CommandUsesTheAppVersion) {
  StubPrograms stubs;
  stubs.add("hostname", "echo bench");
  NullEventSink events;
  AppHandle app(events);
  EXPECT_EQ(app.version(), "1.0.76");
  // Differs from the default, so the reply matches only if the command reads the version from the
  // handle.
  app.set_version("9.8.7");
  Arguments args("shell_info", Json::object());
  auto out = shell_info_command(Call{"shell_info", args, app});
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["app_version"], "9.8.7");
  EXPECT_EQ((*out)["hostname"], "bench");
}

}  // namespace
