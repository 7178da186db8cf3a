/*
 * Feeds manifest texts to the parser and compares either the fields it fills or its exact error
 * message. One test covers accepted input, the other runs a table of refused input for a single
 * target. Since messages are compared in full, rewording one in the parser means changing it here.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

namespace zeft::updater {
namespace {

// The two entries differ in both address and signature, so a mix-up between targets shows in
// either field.
constexpr const char* good = R"({
  "version": "1.0.77",
  "notes": "Faster nesting",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://download.example/zeft-1.0.77-x86_64.tar.gz", "signature": "c2ln"},
    "linux-aarch64": {"url": "https://download.example/zeft-1.0.77-aarch64.tar.gz", "signature": "c2lnMg=="}
  }
})";

TEST(Manifest, PicksTheEntryOfTheTarget) {
  auto m = parse_manifest(good, "linux-aarch64");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(to_string(m->version), "1.0.77");
  EXPECT_EQ(m->version_text, "1.0.77");
  // The field is optional; the comparison fails when it is empty as well as when the text differs.
  EXPECT_EQ(m->notes, "Faster nesting");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(m->url, "https://download.example/zeft-1.0.77-aarch64.tar.gz");
  EXPECT_EQ(m->signature, "c2lnMg==");

  // Covers three allowances at once: no optional fields, an upper-case scheme and a leading "v",
  // which the version text keeps as written.
  auto minimal = parse_manifest(
      R"({"version":"v2.0.0","platforms":{"linux-x86_64":{"url":"HTTPS://h/p","signature":"s"}}})", "linux-x86_64");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->notes, std::nullopt);
  EXPECT_EQ(minimal->version_text, "v2.0.0");
}

// Some inputs have more than one fault, which pins the order of the checks: version "1.0" with an
// empty platform table must be reported as a bad version, not as a missing package.
TEST(Manifest, RefusesWhatCannotBeInstalledSafely) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"", "the update manifest is not a JSON object"},
      {"[1]", "the update manifest is not a JSON object"},
      {R"({"platforms":{}})", "the update manifest has no version"},
      {R"({"version":"1.0","platforms":{}})",
       "the update manifest's version is malformed: invalid version \"1.0\": expected MAJOR.MINOR.PATCH"},
      {R"({"version":"1.0.77"})", "the update manifest has no platforms"},
      {R"({"version":"1.0.77","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s"}}})",
       "the update manifest has no package for linux-x86_64"},
      {R"({"version":"1.0.77","platforms":{"linux-x86_64":{"signature":"s"}}})",
       "the update manifest's linux-x86_64 entry has no url"},
      {R"({"version":"1.0.77","platforms":{"linux-x86_64":{"url":"https://h/p","signature":""}}})",
       "the update manifest's linux-x86_64 entry has no signature"},
      {R"({"version":"1.0.77","platforms":{"linux-x86_64":{"url":"http://h/p","signature":"s"}}})",
       "the update package address is not HTTPS: http://h/p"},
      {R"({"version":"1.0.77","platforms":{"linux-x86_64":{"url":"file:///tmp/p","signature":"s"}}})",
       "the update package address is not HTTPS: file:///tmp/p"},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.json, "linux-x86_64");
    ASSERT_FALSE(m) << c.json;
    // The input is printed on failure because the loop alone does not tell which case went wrong.
    EXPECT_EQ(m.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace zeft::updater
