/*
 * Feeds address texts to parse_url and checks three things: the separate fields of one rich
 * address, the serialised form of a table of accepted texts, and a list of texts that must be
 * refused. Each text of the table goes through parse_url and then serialize, so a change in either
 * half shows up as a different string.
 */
#include "lib/url.hpp"

#include <gtest/gtest.h>

TEST(Url, PartsOfAnAddress) {
  // The path loses "." and then "b/..", so /a/./b/../c ends as /a/c. The user name keeps its
  // capital while scheme and host are folded.
  auto u = zeft::parse_url("HTTPS://User:pw@Pay.Example.COM:8443/a/./b/../c?x=1#frag");
  ASSERT_TRUE(u) << u.error();
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->username, "User");
  EXPECT_EQ(u->password, "pw");
  EXPECT_TRUE(u->has_credentials());
  EXPECT_EQ(u->host, "pay.example.com");
  EXPECT_EQ(u->port, 8443);
  EXPECT_EQ(u->path, "/a/c");
  EXPECT_EQ(u->query, "x=1");
  EXPECT_EQ(u->fragment, "frag");
  EXPECT_EQ(u->serialize(), "https://User:pw@pay.example.com:8443/a/c?x=1#frag");
}

TEST(Url, CanonicalForms) {
  struct Case {
    const char* text;
    const char* serialized;
  };
  for (auto c : {
           Case{"https://host", "https://host/"},
           Case{"https://host:443/x", "https://host/x"},
           Case{"https://host:/x", "https://host/x"},
           Case{"http://host:80", "http://host/"},
           Case{"http://127.0.0.1:1420/", "http://127.0.0.1:1420/"},
           Case{"https://[::1]:8080/", "https://[::1]:8080/"},
           Case{"https://user:@host/", "https://user@host/"},
           Case{"https://@host/", "https://host/"},
           Case{"https://h/п?q=ж#ф", "https://h/%D0%BF?q=%D0%B6#%D1%84"},
           Case{"https://h/a\"<>`{}", "https://h/a%22%3C%3E%60%7B%7D"},
           Case{"https:///nohost", "https:///nohost"},
           Case{"mailto:a@b.c?subject=x", "mailto:a@b.c?subject=x"},
           Case{"javascript:alert(1)", "javascript:alert(1)"},
       }) {
    auto u = zeft::parse_url(c.text);
    ASSERT_TRUE(u) << c.text << ": " << u.error();
    EXPECT_EQ(u->serialize(), c.serialized) << c.text;
  }
  // Credentials count when either part is non-empty, so "user:@" has them and a bare "@" does not.
  EXPECT_TRUE(zeft::parse_url("https://user:@host/")->has_credentials());
  EXPECT_FALSE(zeft::parse_url("https://@host/")->has_credentials());
  EXPECT_FALSE(zeft::parse_url("https://host:443/")->port.has_value());
}

TEST(Url, RefusedTexts) {
  for (const char* text : {"", "host/path", "//host/", "1https://h/", "ht tp://h/", "https:host", "https://h /",
                           "https://h\\x/", "https://h/\t", "https://h/\x7f", "https://exa mple.com/",
                           "https://h:99999/", "https://h:8o/", "https://[::1/", "https://h%2e/", "https://ä.com/",
                           "https://user@/x", "https://:443/", "https://h\n/"}) {
    EXPECT_FALSE(zeft::parse_url(text)) << text;
  }
}
