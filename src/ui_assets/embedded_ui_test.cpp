/*
 * Compares the embedded table with the directory it was built from: served bytes, MIME types and
 * script hashes are checked against the files on disk, read anew in each of those tests. The
 * failure cases instead use small tables made by hand from a real entry. The tests therefore need
 * that directory to be present and unchanged since the table was generated.
 */
#include "ui_assets/embedded_ui.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "test_support/read_file.hpp"

namespace fs = std::filesystem;
using zeft::ui_assets::EmbeddedUi;
using zeft::ui_assets::LookupFailure;

namespace {

using zeft::test::read_file;

fs::path dist() { return fs::path(std::string(zeft::ui_assets::embedded_from())); }

std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // A 32-byte digest encodes to 44 characters plus a terminating NUL, which fits in 64; n leaves
  // the NUL out.
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

std::vector<fs::path> dist_files() {
  std::vector<fs::path> out;
  for (auto& e : fs::recursive_directory_iterator(dist())) {
    if (e.is_regular_file()) out.push_back(e.path());
  }
  return out;
}

}  // namespace

TEST(EmbeddedUi, EveryFileOfDistIsServedWithItsBytes) {
  EmbeddedUi ui;
  auto files = dist_files();
  ASSERT_FALSE(files.empty());
  // The loop below finds each file on disk in the table; equal counts also rule out extra, stale
  // entries.
  EXPECT_EQ(ui.files().size(), files.size());
  for (const auto& f : files) {
    // Table paths start with "/" and use forward slashes, which generic_string gives on any
    // platform.
    std::string path = "/" + fs::relative(f, dist()).generic_string();
    auto asset = ui.serve(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->path, path);
    EXPECT_TRUE(asset->bytes == read_file(f)) << path << " differs from dist/";
  }
}

TEST(EmbeddedUi, IndexScriptAndRoutesCarryTheirMimeTypes) {
  EmbeddedUi ui;
  const std::string index = read_file(dist() / "index.html");
  // These reach the index in different ways: "" and "/" are mapped to it, "/editor/3" falls back
  // to it for want of a dot, and "?tab=2" and "#x" are cut off first.
  for (std::string_view p : {"/", "/index.html", "", "/login", "/home", "/editor", "/editor/3", "/home?tab=2",
                             "/login#x"}) {
    auto asset = ui.serve(p);
    ASSERT_TRUE(asset) << p;
    EXPECT_EQ(asset->path, "/index.html") << p;
    EXPECT_EQ(asset->mime, "text/html") << p;
    EXPECT_TRUE(asset->bytes == index) << p;
  }
  int scripts = 0;
  for (const auto& f : ui.files()) {
    if (!f.path.ends_with(".js")) continue;
    ++scripts;
    auto asset = ui.serve(std::string(f.path) + "?v=1");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mime, "text/javascript");
    // substr(1) drops the leading slash; joining an absolute path would replace dist() instead of
    // extending it.
    EXPECT_TRUE(asset->bytes == read_file(dist() / std::string(f.path).substr(1)));
  }
  // Without this the test would pass on a table that holds no script at all.
  EXPECT_GE(scripts, 1);
}

TEST(EmbeddedUi, MissingFilesAreNotFoundRatherThanTheIndex) {
  EmbeddedUi ui;
  // The dot in the last segment keeps these from falling back to the index. "/../index.htm" is
  // looked up literally, as ".." is not resolved.
  for (std::string_view p : {"/assets/missing.js", "/favicon.ico", "/../index.htm", "/assets/x.css"}) {
    auto asset = ui.serve(p);
    ASSERT_FALSE(asset) << p;
    EXPECT_EQ(asset.error(), LookupFailure::not_found) << p;
  }
}

TEST(EmbeddedUi, ScriptHashesAreTheDigestsOfTheScriptFiles) {
  EmbeddedUi ui;
  std::set<std::string> expected;
  for (const auto& f : dist_files()) {
    if (f.extension() == ".js") expected.insert("'sha256-" + sha256_base64(read_file(f)) + "'");
  }
  auto hashes = ui.script_hashes();
  EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), expected);
  // The set hides repeated hashes, so the count is compared as well.
  EXPECT_EQ(hashes.size(), expected.size());
}

TEST(EmbeddedUi, BrokenOrShortStreamsAreCorrupt) {
  auto real = zeft::ui_assets::embedded_files();
  ASSERT_FALSE(real.empty());
  const auto& f = real.front();
  // Half of a real stream under the index path, with the full size recorded: the decoder runs out
  // of input.
  std::vector<zeft::ui_assets::EmbeddedFile> table{
      {"/index.html", "text/html", f.compressed.subspan(0, f.compressed.size() / 2), f.size, ""},
  };
  EXPECT_EQ(EmbeddedUi(table).serve("/").error(), LookupFailure::corrupt);
  table[0].compressed = f.compressed;
  table[0].size = f.size + 1;  // the stream ends before the recorded size
  // "/login" arrives at the same entry through the route fallback, so corruption is reported on
  // that way too.
  EXPECT_EQ(EmbeddedUi(table).serve("/login").error(), LookupFailure::corrupt);
  table[0].size = f.size - 1;  // more bytes than recorded
  EXPECT_EQ(EmbeddedUi(table).serve("/login").error(), LookupFailure::corrupt);
  // With an empty table even the index fallback finds nothing, which is a missing file and not a
  // corrupt one.
  EXPECT_EQ(EmbeddedUi(std::span<const zeft::ui_assets::EmbeddedFile>{}).serve("/").error(), LookupFailure::not_found);
}

TEST(EmbeddedUi, MimeTypesByExtension) {
  using zeft::ui_assets::mime_type_for;
  EXPECT_EQ(mime_type_for("/a/b.HTML"), "text/html");
  EXPECT_EQ(mime_type_for("/x.mjs"), "text/javascript");
  EXPECT_EQ(mime_type_for("/x.css"), "text/css");
  EXPECT_EQ(mime_type_for("/x.wasm"), "application/wasm");
  EXPECT_EQ(mime_type_for("/x.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("/f.woff2"), "font/woff2");
  // The dot belongs to a directory name, so the file has no extension.
  EXPECT_EQ(mime_type_for("/dir.v2/noext"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("/x.unknown"), "application/octet-stream");
}
