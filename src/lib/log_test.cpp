/*
 * Drives the log through init() and target() and checks the record form, the level rule, rotation
 * and a failing start. The file tests use a temporary folder, and the rotation tests inject a
 * clock, so file names and line lengths are fixed. Loggers live as long as the process, so target
 * "t" is reused from test to test and each init() gives it the new file.
 */
#include "lib/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "lib/app.hpp"
#include "test_support/read_file.hpp"
#include "test_support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

using zeft::test::read_file;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// 2025-03-04 10:15:02 UTC
system_clock::time_point example_time() { return sys_days{year{2025} / 3 / 4} + hours{10} + minutes{15} + seconds{2}; }

struct LogTest : ::testing::Test {
  zeft::test::TempDir tmp;
  // Runs before tmp is destroyed, so the log file is closed while its folder still exists.
  void TearDown() override { zeft::log::shutdown(); }
  zeft::log::Options options(zeft::log::Clock clock = {}) {
    zeft::log::Options o;
    o.dir = tmp.path() / "logs";
    o.to_stdout = false;
    o.clock = std::move(clock);
    return o;
  }
};

}  // namespace

TEST(LogRecord, FormMatchesTheStartUpLineExample) {
  EXPECT_EQ(zeft::log::format_record(example_time(), "zeft_cutter_lib", spdlog::level::info,
                                     "ZEFT Software 1.0.76 starting on macos"),
            "[2025-03-04][10:15:02][zeft_cutter_lib][INFO] ZEFT Software 1.0.76 starting on macos");
  EXPECT_EQ(zeft::log::format_record(example_time(), "t", spdlog::level::warn, "m"), "[2025-03-04][10:15:02][t][WARN] m");
  EXPECT_EQ(zeft::log::format_record(example_time(), "t", spdlog::level::err, "m"), "[2025-03-04][10:15:02][t][ERROR] m");
}

TEST(LogLevels, PerTargetRule) {
  struct Case {
    const char* target;
    spdlog::level::level_enum level;
  } cases[] = {
      {"zeft_cutter_lib", spdlog::level::info},
      {"zeft_cutter_lib::plot", spdlog::level::info},
      {"pelorin", spdlog::level::warn},
      {"pelorin::optimizer::explore", spdlog::level::warn},
      {"colvane", spdlog::level::warn},
      {"colvane::geometry", spdlog::level::warn},
      {"pelorinx", spdlog::level::info},
      {"colvane_extra", spdlog::level::info},
      {"pelorin:", spdlog::level::info},
  };
  // "pelorinx", "colvane_extra" and "pelorin:" are near misses: the quiet rule needs the bare name
  // or a following "::".
  for (const auto& c : cases) EXPECT_EQ(zeft::log::level_for(c.target), c.level) << c.target;
}

TEST_F(LogTest, DropsRecordsBelowTheLevelWithoutFormattingThem) {
  ASSERT_TRUE(zeft::log::init(options()));
  zeft::log::debug("zeft_cutter_lib", "debug {}", 1);
  zeft::log::info("pelorin", "pelorin info");
  zeft::log::warn("pelorin", "pelorin warn");
  zeft::log::info("colvane::geometry", "colvane info");
  zeft::log::info("pelorinx", "pelorinx info");
  std::string text = read_file(tmp.path() / "logs" / "ZEFT Software.log");
  EXPECT_EQ(text.find("debug 1"), std::string::npos);
  EXPECT_EQ(text.find("pelorin info"), std::string::npos);
  EXPECT_NE(text.find("[pelorin][WARN] pelorin warn"), std::string::npos);
  EXPECT_EQ(text.find("colvane info"), std::string::npos);
  EXPECT_NE(text.find("[pelorinx][INFO] pelorinx info"), std::string::npos);
  // The file shows just that nothing was written; should_log shows that the logger itself refuses,
  // before any formatting.
  EXPECT_FALSE(zeft::log::target("pelorin")->should_log(spdlog::level::info));
}

// A record can never be as short as 20 bytes in this form, so the boundary is
// placed the same way: the file is one byte too full for the next record.
TEST_F(LogTest, RotatesBeforeARecordThatWouldPassTheLimit) {
  fs::create_directories(tmp.path() / "logs");
  const fs::path file = tmp.path() / "logs" / "ZEFT Software.log";
  const std::string message = "boundary record";
  // The 1 is the line end that the sink adds. The prefix "[2025-03-04][10:15:02][t][INFO] " has 32
  // characters and the message 15, so record is 48.
  const std::size_t record = zeft::log::format_record(example_time(), "t", spdlog::level::info, message).size() + 1;
  { std::ofstream(file, std::ios::binary) << std::string(2'000'000 - record + 1, 'a'); }
  // The file starts with 1,999,953 bytes, below the limit, so init() leaves it alone. Adding 48
  // gives 2,000,001, one too many, and the record rotates.
  ASSERT_TRUE(zeft::log::init(options([] { return example_time(); })));
  zeft::log::target("t")->info("{}", message);
  EXPECT_EQ(fs::file_size(file), record);
  EXPECT_EQ(fs::file_size(tmp.path() / "logs" / "ZEFT Software_2025-03-04_10-15-02.log"), 2'000'000 - record + 1);
}

TEST_F(LogTest, RecordThatFitsExactlyDoesNotRotate) {
  fs::create_directories(tmp.path() / "logs");
  const fs::path file = tmp.path() / "logs" / "ZEFT Software.log";
  const std::string message = "boundary record";
  const std::size_t record = zeft::log::format_record(example_time(), "t", spdlog::level::info, message).size() + 1;
  { std::ofstream(file, std::ios::binary) << std::string(2'000'000 - record, 'a'); }
  ASSERT_TRUE(zeft::log::init(options([] { return example_time(); })));
  // 1,999,952 + 48 is exactly 2,000,000, and a record rotates the file only when it would go above
  // the limit.
  zeft::log::target("t")->info("{}", message);
  EXPECT_EQ(fs::file_size(file), 2'000'000u);
  EXPECT_EQ(names_in(tmp.path() / "logs").size(), 1u);
}

TEST_F(LogTest, RecordLargerThanTheLimitGoesWholeIntoAnEmptyFile) {
  auto o = options([] { return example_time(); });
  o.limit_bytes = 100;
  ASSERT_TRUE(zeft::log::init(o));
  zeft::log::target("t")->info("{}", std::string(300, 'w'));
  // Each line is 32 + 300 + 1 = 333 bytes. The first met an empty file and stayed whole despite
  // the limit of 100; the second finds 333 bytes there and rotates first.
  zeft::log::target("t")->info("{}", std::string(300, 'v'));
  const fs::path file = tmp.path() / "logs" / "ZEFT Software.log";
  EXPECT_NE(read_file(file).find(std::string(300, 'v')), std::string::npos);
  EXPECT_NE(read_file(tmp.path() / "logs" / "ZEFT Software_2025-03-04_10-15-02.log").find(std::string(300, 'w')),
            std::string::npos);
}

TEST_F(LogTest, FileAtTheLimitRotatesAtStart) {
  fs::create_directories(tmp.path() / "logs");
  { std::ofstream(tmp.path() / "logs" / "ZEFT Software.log", std::ios::binary) << std::string(2'000'000, 'a'); }
  ASSERT_TRUE(zeft::log::init(options([] { return example_time(); })));
  // At start, reaching the limit is enough to rotate, unlike the check before a record, which
  // allows a full file. Nothing has been logged yet, so the new file is empty.
  EXPECT_EQ(fs::file_size(tmp.path() / "logs" / "ZEFT Software.log"), 0u);
  EXPECT_TRUE(fs::exists(tmp.path() / "logs" / "ZEFT Software_2025-03-04_10-15-02.log"));
}

TEST_F(LogTest, AStartKeepsOnlyTheFiveNewestRotatedFiles) {
  struct Case {
    const char* what;
    std::size_t current_bytes;  // the current file as the last run left it
    std::vector<std::string> kept;
  };
  // Both cases begin with seven rotated files, ending in 01 to 07. Below the limit, init() prunes
  // to five, so 03 to 07 stay. At the limit, rotation first prunes to four, 04 to 07, and then
  // adds the current file under the clock's stamp.
  const std::vector<Case> cases = {
      {"current file below the limit", 10,
       {"ZEFT Software_2025-03-01_00-00-03.log", "ZEFT Software_2025-03-01_00-00-04.log",
        "ZEFT Software_2025-03-01_00-00-05.log", "ZEFT Software_2025-03-01_00-00-06.log",
        "ZEFT Software_2025-03-01_00-00-07.log"}},
      {"current file at the limit", 2'000'000,
       {"ZEFT Software_2025-03-01_00-00-04.log", "ZEFT Software_2025-03-01_00-00-05.log",
        "ZEFT Software_2025-03-01_00-00-06.log", "ZEFT Software_2025-03-01_00-00-07.log",
        "ZEFT Software_2025-03-04_10-15-02.log"}},
  };
  for (const auto& c : cases) {
    const fs::path dir = tmp.path() / "logs";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Written newest first, so that neither the directory's order nor the
    // files' own times decide which go.
    for (int i = 7; i >= 1; --i) {
      std::ofstream(dir / fmt::format("ZEFT Software_2025-03-01_00-00-0{}.log", i)) << i;
    }
    std::ofstream(dir / "ZEFT Software.log", std::ios::binary) << std::string(c.current_bytes, 'a');
    // A file without the log's prefix must survive the pruning.
    std::ofstream(dir / "notes.txt") << "not a log";
    ASSERT_TRUE(zeft::log::init(options([] { return example_time(); }))) << c.what;
    // Closes the log file before the next case removes the folder.
    zeft::log::shutdown();
    std::vector<std::string> expected = c.kept;
    expected.push_back("ZEFT Software.log");
    expected.push_back("notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected) << c.what;
  }
}

TEST_F(LogTest, SevenRotationsKeepTheFiveNewest) {
  // The sink holds its own copy of Options, clock included; the shared time point lets the test
  // move that copy's clock.
  auto now = std::make_shared<system_clock::time_point>(example_time());
  auto o = options([now] { return *now; });
  o.limit_bytes = 100;
  ASSERT_TRUE(zeft::log::init(o));
  const std::string big(80, 'z');
  zeft::log::target("t")->info("{}", big);
  for (int i = 0; i < 7; ++i) {
    *now += seconds{1};
    // Each line is 32 + 80 + 1 = 113 bytes, above the limit of 100, so each record after the first
    // rotates. The seven rotations are stamped 10:15:03 to 10:15:09, and the five newest are 05 to
    // 09.
    zeft::log::target("t")->info("{}", big);
  }
  auto names = names_in(tmp.path() / "logs");
  std::vector<std::string> expected = {
      "ZEFT Software.log",
      "ZEFT Software_2025-03-04_10-15-05.log",
      "ZEFT Software_2025-03-04_10-15-06.log",
      "ZEFT Software_2025-03-04_10-15-07.log",
      "ZEFT Software_2025-03-04_10-15-08.log",
      "ZEFT Software_2025-03-04_10-15-09.log",
  };
  EXPECT_EQ(names, expected);
}

TEST_F(LogTest, RotationInTheSameSecondKeepsEveryEarlierSetAsideCopy) {
  auto o = options([] { return example_time(); });
  o.limit_bytes = 100;
  ASSERT_TRUE(zeft::log::init(o));
  // Four 115-byte records cause three rotations with one stamp. The first takes the plain name;
  // the second moves that copy to ".bak"; the third finds ".bak" taken and uses ".bak.1".
  for (int i = 0; i < 4; ++i) zeft::log::target("t")->info("{} {}", i, std::string(80, 'q'));
  auto names = names_in(tmp.path() / "logs");
  std::vector<std::string> expected = {
      "ZEFT Software.log",
      "ZEFT Software_2025-03-04_10-15-02.log",
      "ZEFT Software_2025-03-04_10-15-02.log.bak",
      "ZEFT Software_2025-03-04_10-15-02.log.bak.1",
  };
  EXPECT_EQ(names, expected);
  // Nothing was lost: every record is in one of the files.
  std::string all;
  for (auto& n : names) all += read_file(tmp.path() / "logs" / n);
  // The leading "] " ties the number to the start of the message, so digits in the stamp cannot
  // match.
  for (int i = 0; i < 4; ++i) EXPECT_NE(all.find(fmt::format("] {} q", i)), std::string::npos) << i;
}

TEST_F(LogTest, RecordsFromSeveralThreadsStayWholeLines) {
  ASSERT_TRUE(zeft::log::init(options()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      // Each thread pads with its own letter, so a mixed line would show at its end. At no more
      // than 117 bytes a line, the 1600 lines stay well below the limit, so no rotation spreads
      // them over two files.
      for (int i = 0; i < 200; ++i) zeft::log::info("zeft_cutter_lib", "thread {} record {} {}", t, i, std::string(50, 'a' + t));
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream in(read_file(tmp.path() / "logs" / "ZEFT Software.log"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    ASSERT_TRUE(line.starts_with("[")) << line;
    int t = -1, i = -1;
    auto pos = line.find("] thread ");
    ASSERT_NE(pos, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + pos, "] thread %d record %d", &t, &i), 2) << line;
    EXPECT_TRUE(line.ends_with(std::string(50, 'a' + t))) << line;
  }
  EXPECT_EQ(count, 1600);
}

TEST(LogSetUp, DirectoryThatCannotBeMadeEndsTheStartWith101) {
  zeft::test::TempDir tmp;
  { std::ofstream(tmp.path() / "blocker") << "a file where a folder should be"; }
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    // The path names a regular file, so no folder can be created below it.
    setenv("XDG_DATA_HOME", (tmp.path() / "blocker").c_str(), 1);
    char arg0[] = "zeft";
    char* argv[] = {arg0, nullptr};
    // _exit skips the exit handlers and static destructors that the child inherited from the test
    // process.
    _exit(zeft::app_main(1, argv));
  }
  // The parent must close its write end, or read() would not report end of file after the child
  // exits. Reading to the end before waitpid() keeps the child from blocking on a full pipe.
  close(pipefd[1]);
  std::string err;
  char buf[512];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning just for a normal exit, so a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_TRUE(err.starts_with("error while running ZEFT Software: ")) << err;
}
