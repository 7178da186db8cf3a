/*
 * Pins the stored text of a remembered login and the strictness of its parser, using the two pure
 * functions alone and no keychain.
 */
#include "support/credentials.hpp"

#include <gtest/gtest.h>

using zeft::support::parse_remembered_login;
using zeft::support::remembered_login_secret;

TEST(RememberedLoginSecret, CompactJsonArrayWithEscapes) {
  EXPECT_EQ(remembered_login_secret("a@b.c", "pw"), R"(["a@b.c","pw"])");
  EXPECT_EQ(remembered_login_secret(" A@B ", "q\"u\\o\nte"), R"([" A@B ","q\"u\\o\nte"])");
  EXPECT_EQ(remembered_login_secret("", ""), R"(["",""])");
  EXPECT_EQ(remembered_login_secret("почта@пример.рф", "пароль✓"), "[\"почта@пример.рф\",\"пароль✓\"]");
}

TEST(RememberedLoginSecret, RoundTripsEveryPair) {
  // The pairs hold quotes, brackets, a control character and outer blanks, which must all survive
  // the trip unchanged.
  for (auto [email, password] : std::vector<std::pair<std::string, std::string>>{
           {"a@b.c", "pw"}, {"", ""}, {"x", "\"]\\,"}, {"ж@ж", "\t\x01"}, {" lead@x ", "trail "}}) {
    auto back = parse_remembered_login(remembered_login_secret(email, password));
    ASSERT_TRUE(back) << email;
    EXPECT_EQ(back->first, email);
    EXPECT_EQ(back->second, password);
  }
}

TEST(RememberedLoginSecret, OnlyAnArrayOfExactlyTwoStringsCounts) {
  auto ok = parse_remembered_login(" \t\r\n[ \"e\" ,\n\"p\" ]\n ");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->first, "e");
  EXPECT_EQ(ok->second, "p");
  // Among the refusals are a form feed, which is not JSON white space, a byte that is not UTF-8,
  // and text after the array.
  for (const char* bad : {R"(["a","b","c"])", R"(["a"])", R"("a")", R"({"email":"a","password":"b"})",
                          R"(["a",5])", "not json", "", R"(["a","b"] x)", R"(["a","b"],)", "[\"a\",\"\xff\"]",
                          "\f[\"a\",\"b\"]", R"([["a"],"b"])", R"(["a",null])"}) {
    EXPECT_FALSE(parse_remembered_login(bad)) << bad;
  }
}
