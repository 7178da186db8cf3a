/*
 * Runs the purge on real files in a temporary directory and compares the captured log records with
 * the exact expected text. The Purge fixture supplies an environment with only HOME set, so its
 * tests work with candidates 0 and 1; tests create the candidates they need, run
 * clear_webview_cache and then check both the disk and the log. Path joining, rounding and
 * measuring are tested directly, without the fixture.
 */
#include "webcache/clear_webview_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/log_capture.hpp"
#include "test_support/temp_dir.hpp"

namespace fs = std::filesystem;
using zeft::webcache::CacheEnvironment;

namespace {

constexpr std::uint64_t MiB = 1'048'576;
const std::string summary_tail = " MB — pattern geometry must not rest on a shop's disk";

// Creates the missing parent folders too, so one call is enough to bring a candidate folder into
// being. The data goes out in blocks of at most 64 KiB.
void write_bytes(const fs::path& file, std::uint64_t n) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  std::string block(64 * 1024, 'x');
  while (n > 0) {
    std::uint64_t k = std::min<std::uint64_t>(n, block.size());
    out.write(block.data(), static_cast<std::streamsize>(k));
    n -= k;
  }
}

// The members are initialized in order of declaration, and env takes its path from tmp, so tmp has
// to stay ahead of it.
struct Purge : ::testing::Test {
  zeft::test::TempDir tmp;
  zeft::test::LogCapture log;
  CacheEnvironment env{(tmp.path() / "home").string(), std::nullopt, "app.zeft.cutter"};

  // With only HOME set there are two candidates; at() throws for an index of 2 or more.
  fs::path candidate(std::size_t i) const { return zeft::webcache::cache_candidates(env).at(i); }
  std::string removed(const fs::path& p) const {
    return "[zeft_cutter_lib::webcache][INFO] startup: removed the webview cache at " + p.string();
  }
  std::string summary(int count, const std::string& mb) const {
    return "[zeft_cutter_lib::webcache][INFO] startup: " + std::to_string(count) + " webview cache director" +
           (count == 1 ? "y" : "ies") + " gone, " + mb + summary_tail;
  }
};

}  // namespace

// One base ends with a slash and the other does not, and both must be joined with a single slash.
TEST(PurgeCandidates, OrderAndJoiningFollowTheVariablesThatAreSet) {
  CacheEnvironment both{"/home/u", "/win/local/", "app.zeft.cutter"};
  std::vector<fs::path> expected{"/home/u/Library/Caches/app.zeft.cutter/WebKit/NetworkCache",
                                 "/home/u/.cache/app.zeft.cutter/WebKitCache",
                                 "/win/local/app.zeft.cutter/EBWebView/Default/Cache",
                                 "/win/local/app.zeft.cutter/EBWebView/Default/Code Cache"};
  EXPECT_EQ(zeft::webcache::cache_candidates(both), expected);

  CacheEnvironment only_local{std::nullopt, "/L", "id.x"};
  EXPECT_EQ(zeft::webcache::cache_candidates(only_local),
            (std::vector<fs::path>{"/L/id.x/EBWebView/Default/Cache", "/L/id.x/EBWebView/Default/Code Cache"}));
  EXPECT_TRUE(zeft::webcache::cache_candidates({std::nullopt, std::nullopt, "id.x"}).empty());
}

TEST(PurgeMegabytes, NearestTenthWithHalvesToEven) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // The pairs sit close to the rounding limits: 52428 * 10 = 524280 is just under half of 1048576
  // and gives "0.0", while 52429 * 10 = 524290 is just over and gives "0.1". MiB * 21 / 20 is cut
  // to 1101004 by integer division, which falls just short of 1.05 and so gives "1.0".
  for (auto c : {Case{0, "0.0"}, Case{52'428, "0.0"}, Case{52'429, "0.1"}, Case{262'144, "0.2"},
                 Case{786'432, "0.8"}, Case{1'000'000, "1.0"}, Case{3 * MiB, "3.0"}, Case{MiB * 21 / 20, "1.0"},
                 Case{1'153'434, "1.1"}, Case{10 * MiB * 1000 + MiB / 2, "10000.5"}}) {
    EXPECT_EQ(zeft::webcache::megabytes_text(c.bytes), c.text) << c.bytes;
  }
}

TEST(PurgeSize, CountsFileAndLinkLengthsButNotFolders) {
  zeft::test::TempDir tmp;
  fs::create_directories(tmp.path() / "a/b/c");
  EXPECT_EQ(zeft::webcache::dir_size(tmp.path()), 0u);
  write_bytes(tmp.path() / "a/one", 1000);
  write_bytes(tmp.path() / "a/b/c/two", 24);
  fs::create_symlink("/nonexistent/target/of/twenty-nine", tmp.path() / "a/b/link");
  // This link points back to a folder above it, so following it would never come to an end.
  fs::create_directory_symlink(tmp.path() / "a", tmp.path() / "a/b/cycle");  // never followed
  // The length of a symbolic link is the length of the target path it stores, whether or not the
  // target exists. The two files add 1000 + 24 = 1024 bytes.
  std::uint64_t links = fs::path("/nonexistent/target/of/twenty-nine").string().size() + (tmp.path() / "a").string().size();
  EXPECT_EQ(zeft::webcache::dir_size(tmp.path()), 1024 + links);
  EXPECT_EQ(zeft::webcache::dir_size(tmp.path() / "missing"), 0u);
}

TEST_F(Purge, NothingThereWritesNothing) {
  zeft::webcache::clear_webview_cache(env);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(Purge, SummaryFiguresForOneDeletedCandidate) {
  for (auto [bytes, mb] : std::vector<std::pair<std::uint64_t, std::string>>{
           {3 * MiB, "3.0"}, {52'428, "0.0"}, {262'144, "0.2"}, {786'432, "0.8"}}) {
    // A capture of its own for each round keeps the records of earlier rounds out of the
    // comparison.
    zeft::test::LogCapture capture;
    write_bytes(candidate(0) / "blobs/x", bytes);
    zeft::webcache::clear_webview_cache(env);
    EXPECT_FALSE(fs::exists(candidate(0)));
    EXPECT_EQ(capture.records(), (std::vector<std::string>{removed(candidate(0)), summary(1, mb)})) << bytes;
  }
}

// The sizes are added before rounding: 1000000 bytes are 9 tenths with 562816 left over, more than
// half of 1048576, so the summary says "1.0".
TEST_F(Purge, TwoCandidatesAddUp) {
  write_bytes(candidate(0) / "a", 600'000);
  write_bytes(candidate(1) / "deep/er/b", 400'000);
  zeft::webcache::clear_webview_cache(env);
  EXPECT_EQ(log.records(), (std::vector<std::string>{removed(candidate(0)), removed(candidate(1)), summary(2, "1.0")}));
}

// The summary counts one removed directory but gives 1 + 2 = 3 MiB, because the refused folder's
// size stays in the total.
TEST_F(Purge, FailedDeletionIsWarnedAndStillCountsInTheTotal) {
  write_bytes(candidate(0) / "a", MiB);
  write_bytes(candidate(1) / "b", 2 * MiB);
  fs::path refused = candidate(1);
  auto remove = [&](const fs::path& p) -> std::error_code {
    if (p == refused) return std::make_error_code(std::errc::permission_denied);
    return zeft::webcache::remove_tree(p);
  };
  zeft::webcache::clear_webview_cache(env, remove);
  EXPECT_EQ(log.records(),
            (std::vector<std::string>{removed(candidate(0)),
                                      "[zeft_cutter_lib::webcache][WARN] startup: " + refused.string() +
                                          " could not be removed: Permission denied",
                                      summary(1, "3.0")}));
  EXPECT_TRUE(fs::exists(refused / "b"));
}

// The summary depends on the number of removed folders, not on the bytes measured, so a lone
// failure leaves just its warning.
TEST_F(Purge, OnlyFailuresGiveNoSummary) {
  write_bytes(candidate(1) / "b", MiB);
  zeft::webcache::clear_webview_cache(env, [](const fs::path&) { return std::make_error_code(std::errc::io_error); });
  EXPECT_EQ(log.records(), (std::vector<std::string>{"[zeft_cutter_lib::webcache][WARN] startup: " +
                                                     candidate(1).string() + " could not be removed: Input/output error"}));
}

// The folder check and the measuring both go through the link, hence "3.0", while the deletion
// takes the link itself and leaves the 3 MiB file in place.
TEST_F(Purge, LinkCandidateIsMeasuredThroughButOnlyTheLinkGoes) {
  fs::path elsewhere = tmp.path() / "elsewhere";
  write_bytes(elsewhere / "kept", 3 * MiB);
  fs::create_directories(candidate(1).parent_path());
  fs::create_directory_symlink(elsewhere, candidate(1));
  zeft::webcache::clear_webview_cache(env);
  // symlink_status looks at the link itself; a plain exists() on the path would also be false for
  // a link that remained but dangled.
  EXPECT_FALSE(fs::exists(fs::symlink_status(candidate(1))));
  EXPECT_EQ(fs::file_size(elsewhere / "kept"), 3 * MiB);
  EXPECT_EQ(log.records(), (std::vector<std::string>{removed(candidate(1)), summary(1, "3.0")}));
}

TEST_F(Purge, InnerLinkIsDeletedAsALinkAndItsTargetStays) {
  fs::path outside = tmp.path() / "outside";
  write_bytes(outside / "precious", 5000);
  write_bytes(candidate(0) / "file", 100);
  fs::create_directory_symlink(outside, candidate(0) / "to-outside");
  fs::create_symlink(outside / "precious", candidate(0) / "to-file");
  zeft::webcache::clear_webview_cache(env);
  EXPECT_FALSE(fs::exists(candidate(0)));
  EXPECT_EQ(fs::file_size(outside / "precious"), 5000u);
  // One removal record and one summary; no warning may appear.
  EXPECT_EQ(log.records().size(), 2u);
}

// The file sits exactly where the cache folder would be, and the purge passes over anything that
// is not a folder.
TEST_F(Purge, PlainFileCandidateIsLeftAlone) {
  write_bytes(candidate(0), 4096);
  zeft::webcache::clear_webview_cache(env);
  EXPECT_TRUE(fs::is_regular_file(candidate(0)));
  EXPECT_TRUE(log.records().empty());
}

// The folder under the temporary home looks like a real candidate but must survive, as this
// environment has no HOME. Only the second of the two remaining candidates exists, and its 10
// bytes round to "0.0".
TEST_F(Purge, OnlyLocalAppDataCandidatesWhenHomeIsUnset) {
  CacheEnvironment local{std::nullopt, (tmp.path() / "local").string(), "app.zeft.cutter"};
  write_bytes(tmp.path() / "home/.cache/app.zeft.cutter/WebKitCache/x", 10);
  fs::path code = tmp.path() / "local/app.zeft.cutter/EBWebView/Default/Code Cache";
  write_bytes(code / "y", 10);
  zeft::webcache::clear_webview_cache(local);
  EXPECT_TRUE(fs::exists(tmp.path() / "home/.cache/app.zeft.cutter/WebKitCache/x"));
  EXPECT_EQ(log.records(), (std::vector<std::string>{removed(code), summary(1, "0.0")}));
}

// The byte 0xFF cannot occur in UTF-8. The purge must still find and delete the folder by its raw
// path, while the log shows U+FFFD, encoded as EF BF BD, in place of that byte.
TEST_F(Purge, PathThatIsNotUtf8IsLoggedWithTheReplacementCharacter) {
  CacheEnvironment odd{(tmp.path() / "h\xff").string(), std::nullopt, "app.zeft.cutter"};
  write_bytes(zeft::webcache::cache_candidates(odd)[0] / "x", 1);
  zeft::webcache::clear_webview_cache(odd);
  auto records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find("/h\xEF\xBF\xBD/Library/Caches"), std::string::npos) << records[0];
}
