/*
 * Checks parsing, refusal and ordering of versions through the public functions alone. Accepted
 * texts are compared in their canonical form, so the parser and to_string are tested together.
 */
#include "updater/version.hpp"

#include <gtest/gtest.h>

namespace zeft::updater {
namespace {

TEST(Version, ParsesReleasesPreReleasesAndBuildMetadata) {
  struct Case {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"1.0.76", "1.0.76"},
      {"v1.0.77", "1.0.77"},
      {"2.10.0-beta.2", "2.10.0-beta.2"},
      {"1.0.0+build.5", "1.0.0"},
      {"1.0.0-rc.1+sha.abc", "1.0.0-rc.1"},
  };
  for (const auto& c : cases) {
    auto v = parse_version(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(to_string(*v), c.canonical) << c.text;
  }
}

// Some texts fail at a less obvious step: "1.-1.0" is cut at its dash into "1." and "1.0", leaving
// two number pieces instead of three, and "vv1.0.0" loses one "v" and then fails on "v1".
TEST(Version, RefusesMalformedTexts) {
  for (const char* text : {"", "1", "1.0", "1.0.76.1", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-a..b", "1.0.0-01",
                           "1.0.0+", " 1.0.0", "1.0.0 ", "1.-1.0", "99999999999999999999.0.0", "vv1.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

TEST(Version, OrdersBySemanticPrecedence) {
  // Each is lower than the next.
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.9", "1.0.10", "1.0.76", "1.0.77",
                             "1.1.0", "2.0.0"};
  // Neighbours are compared in both directions.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_version(ascending[i]);
    auto b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*b, *a);
  }
  // Build metadata is dropped while parsing, so these two are equal.
  EXPECT_EQ(*parse_version("1.0.76+a"), *parse_version("1.0.76+b"));
}

}  // namespace
}  // namespace zeft::updater
