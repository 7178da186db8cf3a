#include "diagnostics/diagnostics_log.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "test_support/direct_call.hpp"
#include "test_support/temp_dir.hpp"

namespace fs = std::filesystem;
using zeft::diagnostics::cut_log_text;
using zeft::diagnostics::diagnostics_log_reply;
using zeft::diagnostics::log_text_limit;

namespace {

void write(const fs::path& p, const std::string& bytes, long mtime_sec = 0, long mtime_nsec = 0) {
  std::ofstream(p, std::ios::binary) << bytes;
  if (mtime_sec) {
    timespec times[2] = {{mtime_sec, mtime_nsec}, {mtime_sec, mtime_nsec}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
  }
}

std::string names(const zeft::Json& reply) {
  std::string out;
  for (const auto& f : reply["files"]) out += f["name"].get<std::string>() + ";";
  return out;
}

}  // namespace

TEST(DiagnosticsCut, Boundaries) {
  const std::size_t L = log_text_limit;
  struct Case {
    const char* what;
    std::string text;
    bool truncated;
    std::string kept;
  };
  std::string lines_exact = std::string(L - 1, 'a') + "\n";
  std::string over_by_one = "X" + std::string(L - 1, 'a') + "\n";
  std::string no_feed = std::string(L + 100, 'b');
  std::string feed_last = std::string(L + 5, 'c') + "\n";
  // "ж" is two bytes; the cut point falls on its second byte.
  std::string multibyte = std::string(9, 'd') + "ж" + std::string(L - 1, 'e');
  std::string multibyte_then_feed = "zz\xD0\xB6" + std::string(10, 'f') + "\nkept" + std::string(L - 16, 'g');
  for (const auto& c : std::vector<Case>{
           {"exactly the limit", lines_exact, false, lines_exact},
           {"one byte over, line feed last", over_by_one, true, ""},
           {"one byte over, a line start to find", "0123\n" + std::string(L - 4, 'h'), true, std::string(L - 4, 'h')},
           {"no line feed at all", no_feed, true, std::string(L, 'b')},
           {"line feed is the last byte", feed_last, true, ""},
           {"cut inside a character", multibyte, true, std::string(L - 1, 'e')},
           {"character then line", multibyte_then_feed, true, "kept" + std::string(L - 16, 'g')},
           {"empty", "", false, ""},
       }) {
    std::string text = c.text;
    EXPECT_EQ(cut_log_text(text), c.truncated) << c.what;
    EXPECT_TRUE(text == c.kept) << c.what << ": kept " << text.size() << " bytes";
    EXPECT_LE(text.size(), L) << c.what;
  }
}

TEST(DiagnosticsCut, CutInsideAMultiByteCharacterWithoutALineFeed) {
  // 3-byte "€" with the cut point on its last byte: the text starts after it.
  std::string text = "ab€" + std::string(log_text_limit - 1, 'x');
  ASSERT_EQ(text.size(), log_text_limit + 4);
  EXPECT_TRUE(cut_log_text(text));
  EXPECT_EQ(text, std::string(log_text_limit - 1, 'x'));
}

TEST(DiagnosticsSort, OldestFirstAndStableForEqualTimes) {
  std::vector<zeft::diagnostics::LogFileRecord> files(5);
  const char* names[] = {"e", "b", "c", "a", "d"};
  std::timespec times[] = {{20, 5}, {10, 0}, {10, 0}, {10, 1}, {9, 999999999}};
  for (int i = 0; i < 5; ++i) {
    files[i].name = names[i];
    files[i].modified = times[i];
  }
  zeft::diagnostics::sort_log_files(files);
  std::string order;
  for (const auto& f : files) order += f.name;
  EXPECT_EQ(order, "dbcae");
}

TEST(DiagnosticsLog, EmptyOrMissingFolder) {
  zeft::test::TempDir tmp;
  for (fs::path dir : {tmp.path(), tmp.path() / "missing"}) {
    zeft::Json reply = diagnostics_log_reply(dir);
    EXPECT_EQ(reply.dump(), zeft::Json({{"dir", dir.string()}, {"files", zeft::Json::array()}, {"text", ""},
                                        {"totalBytes", 0}, {"truncated", false}})
                                .dump());
  }
}

TEST(DiagnosticsLog, JoinsOldestFirstAndTakesOnlyRegularLogFiles) {
  zeft::test::TempDir tmp;
  const fs::path d = tmp.path();
  write(d / "b.log", "second\n", 2000);
  write(d / "a.log", "first\n", 1000);
  write(d / "app.log.1", "zero\n", 500, 1);
  write(d / "app.log.0", "also zero\n", 500, 0);
  write(d / "notes.txt", "not a log\n", 100);
  fs::create_directory(d / "old.log");
  write(d / "outside.txt", "behind a link\n", 100);
  fs::create_symlink(d / "outside.txt", d / "link.log");
  ASSERT_EQ(mkfifo((d / "pipe.log").c_str(), 0600), 0);  // must not block the read
  write(d / std::string("bad\xff.log"), "name is not UTF-8\n", 100);

  zeft::Json reply = diagnostics_log_reply(d);
  EXPECT_EQ(names(reply), "app.log.0;app.log.1;a.log;b.log;");
  EXPECT_EQ(reply["text"], "also zero\nzero\nfirst\nsecond\n");
  EXPECT_EQ(reply["totalBytes"], 10 + 5 + 6 + 7);
  EXPECT_EQ(reply["files"][2].dump(), R"({"name":"a.log","bytes":6})");
  EXPECT_EQ(reply["truncated"], false);
  std::vector<std::string> keys;
  for (auto& [k, v] : reply.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"dir", "files", "text", "totalBytes", "truncated"}));
}

TEST(DiagnosticsLog, TextIsCutAcrossFilesButTotalsKeepTheListedSizes) {
  zeft::test::TempDir tmp;
  write(tmp.path() / "old.log", std::string(300'000, 'o') + "\n", 1000);
  write(tmp.path() / "new.log", "line one\n" + std::string(300'000, 'n') + "\n", 2000);
  zeft::Json reply = diagnostics_log_reply(tmp.path());
  EXPECT_EQ(reply["totalBytes"], 300'001 + 300'010);
  EXPECT_EQ(reply["truncated"], true);
  // The cut falls inside old.log's one line; the text starts at new.log's first line.
  EXPECT_EQ(reply["text"].get<std::string>().size(), 300'010u);
  EXPECT_TRUE(reply["text"].get<std::string>().starts_with("line one\n"));
}

TEST(DiagnosticsLog, IllFormedBytesBecomeReplacementCharacters) {
  zeft::test::TempDir tmp;
  write(tmp.path() / "a.log", "ok \xC3\x28 \xFF end\n", 1000);
  write(tmp.path() / "b.log", "\x80 second\n", 2000);
  EXPECT_EQ(diagnostics_log_reply(tmp.path())["text"], "ok \xEF\xBF\xBD( \xEF\xBF\xBD end\n\xEF\xBF\xBD second\n");
}

TEST(DiagnosticsLog, CommandReadsTheApplicationsLogFolder) {
  zeft::test::TempDir tmp;
  fs::create_directories(tmp.path() / "logs");
  write(tmp.path() / "logs" / "ZEFT Software.log", "[2025-03-04][10:15:02][zeft_cutter_lib][INFO] hi\n");
  auto outcome = zeft::test::run_body(zeft::diagnostics::diagnostics_log_command, "diagnostics_log",
                                      zeft::Json::object(), tmp.path());
  ASSERT_TRUE(outcome);
  EXPECT_EQ((*outcome)["dir"], (tmp.path() / "logs").string());
  EXPECT_EQ((*outcome)["text"], "[2025-03-04][10:15:02][zeft_cutter_lib][INFO] hi\n");
}

TEST(DiagnosticsLog, UnresolvableFolderIsTheOnlyRejection) {
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  auto outcome = zeft::test::run_body(zeft::diagnostics::diagnostics_log_command, "diagnostics_log");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "the log directory could not be resolved: HOME is not set");
}
