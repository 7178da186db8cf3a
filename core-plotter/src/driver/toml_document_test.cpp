/*
 * Checks the TOML reader's two entry points from outside: `parse`, by the values, spans, key order
 * and errors it answers, and `render_positioned`, by comparing whole text frames. Most tests hold
 * a table of cases and loop over it, streaming the case text or its label into the assertion so
 * that a failure names its row. Spans are zero-based byte offsets into the text given to `parse`,
 * so editing a sample shifts the offsets expected beside it. One test also bounds the processor
 * time of a large read.
 */
#include "driver/toml_document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zeft::plotter::toml {
namespace {

// Copies the keys out in stored order, so that comparing the result checks the order as well as
// the set.
std::vector<std::string> keys_of(const Value& table) {
  std::vector<std::string> out;
  for (const auto& e : table.entries) out.push_back(e.key);
  return out;
}

TEST(TomlDocument, ValuesOfEveryKind) {
  // One document holds all the samples, so one refused line fails the whole test at the assertion
  // below. The line for `p` ends in CRLF and the others in LF, which makes the reader accept both
  // in one text.
  auto doc = parse(
      "a = \"x\\ty\\u00e9\\U0001F600\"\n"
      "b = 'C:\\path'\n"
      "c = \"\"\"\nline one\\\n    joined \"quoted\"\"\"\"\n"
      "d = '''\nraw \\n'''\n"
      "e = +1_000\n"
      "f = 0xff\n"
      "g = 0o17\n"
      "h = 0b101\n"
      "i = -1.5e3\n"
      "j = inf\n"
      "k = -nan\n"
      "l = true\n"
      "m = 1979-05-27T07:32:00.5-07:00\n"
      "n = 07:32:00\n"
      "o = [1, [2, 3], { x = 1 }, ]  # comment\n"
      "p = { y.z = 2 }\r\n"
      "\"quoted key\" = 1\n"
      "2024-01-01 = 'a bare key of digits'\n");
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->find("a")->text, "x\ty\u00e9\U0001F600");
  EXPECT_EQ(doc->find("b")->text, "C:\\path");
  // Three rules meet here: the newline right after the opening quotes is dropped, the backslash
  // also swallows the indent of the next line, and of the four closing quotes the first belongs to
  // the text.
  EXPECT_EQ(doc->find("c")->text, "line onejoined \"quoted\"");  // the line-end backslash trims
  EXPECT_EQ(doc->find("d")->text, "raw \\n");
  EXPECT_EQ(doc->find("e")->integer, 1000);
  EXPECT_EQ(doc->find("f")->integer, 255);
  EXPECT_EQ(doc->find("g")->integer, 15);
  EXPECT_EQ(doc->find("h")->integer, 5);
  // -1500 has an exact binary form, so plain equality is enough for this double.
  EXPECT_EQ(doc->find("i")->floating, -1500.0);
  EXPECT_TRUE(std::isinf(doc->find("j")->floating));
  // NaN compares unequal even to itself, hence the predicate instead of an equality check.
  EXPECT_TRUE(std::isnan(doc->find("k")->floating));
  EXPECT_TRUE(doc->find("l")->boolean);
  EXPECT_EQ(doc->find("m")->kind, Kind::datetime);
  EXPECT_EQ(doc->find("m")->text, "1979-05-27T07:32:00.5-07:00");
  EXPECT_EQ(doc->find("n")->kind, Kind::datetime);
  // The trailing comma adds no element: the integer, the nested array and the inline table make
  // three.
  EXPECT_EQ(doc->find("o")->items.size(), 3u);
  // The dotted key `y.z` inside the inline table makes a table `y` of its own, so the value sits
  // two look-ups below `p`.
  EXPECT_EQ(doc->find("p")->find("y")->find("z")->integer, 2);
  EXPECT_NE(doc->find("quoted key"), nullptr);
  // Digits and dashes form a legal bare key, so left of the equals sign this is a key and not a
  // date.
  EXPECT_NE(doc->find("2024-01-01"), nullptr);
}

TEST(TomlDocument, SpansAndFirstAppearanceOrder) {
  std::string text = "[b.c]\nx = 1\n[a]\ny = \"two\"\n[b]\nz = 3\n";
  auto doc = parse(text);
  ASSERT_TRUE(doc) << doc.error().message;
  // `b` comes first although its own header stands last, because `[b.c]` already created it.
  EXPECT_EQ(keys_of(*doc), (std::vector<std::string>{"b", "a"}));
  // b's own keys in the order they first appear: c (from [b.c]) before z.
  EXPECT_EQ(keys_of(*doc->find("b")), (std::vector<std::string>{"c", "z"}));
  const Value* y = doc->find("a")->find("y");
  // A string's span covers its quotes, while its `text` does not.
  EXPECT_EQ(text.substr(y->span.begin, y->span.end - y->span.begin), "\"two\"");
  const Value* b = doc->find("b");
  // `b` was first made by `[b.c]`, yet its span is that of the later `[b]` header that names it.
  EXPECT_EQ(text.substr(b->span.begin, b->span.end - b->span.begin), "[b]");
  EXPECT_EQ(text.substr(doc->entries[1].key_span.begin, 1), "a");
}

TEST(TomlDocument, RedefinitionsAreDuplicateKeys) {
  // The message names the key at which the clash arises and the table holding it, not the last
  // part of the path. In `a.b = 1` followed by `a.b.c = 2` the clash is at `b`, an integer that
  // cannot take children, so `b` in table `a` is reported. Array elements add no index to the
  // path: the inline table inside `t` is called just `t`.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a = 1\na = 2\n", "duplicate key `a` in document root"},
      {"[t]\na = 1\n[t]\n", "duplicate key `t` in document root"},
      {"[t.u]\nv = 1\nv = 2\n", "duplicate key `v` in table `t.u`"},
      {"a = { b = 1 }\n[a]\n", "duplicate key `a` in document root"},
      {"a = { b = 1 }\na.c = 2\n", "duplicate key `a` in document root"},
      {"[fruit]\napple.color = 'red'\n[fruit.apple]\n", "duplicate key `apple` in table `fruit`"},
      {"x = [1]\n[[x]]\n", "duplicate key `x` in document root"},
      {"[[s]]\nk = 1\nk = 2\n", "duplicate key `k` in table `s`"},
      {"a.b = 1\na.b.c = 2\n", "duplicate key `b` in table `a`"},
      {"[g]\nh = { i = 1, i = 2 }\n", "duplicate key `i` in table `g.h`"},
      {"t = [{ k = 1, k = 2 }]\n", "duplicate key `k` in table `t`"},
  };
  for (const auto& [text, message] : cases) {
    auto doc = parse(text);
    ASSERT_FALSE(doc) << text;
    EXPECT_EQ(doc.error().message, message) << text;
  }
  // Allowed: a sub-table under a table made by dotted keys, and [[ ]] appends.
  EXPECT_TRUE(parse("[fruit]\napple.color = 'red'\n[fruit.apple.texture]\nsmooth = true\n"));
  // Each `[[s]]` opens a fresh element, so the second `k` is no duplicate, and `[s.sub]` belongs
  // to the latest element.
  EXPECT_TRUE(parse("[[s]]\nk = 1\n[[s]]\nk = 2\n[s.sub]\nq = 1\n"));
  // `[a.b]` makes `a` without defining it, so one later `[a]` header may still do so.
  EXPECT_TRUE(parse("[a.b]\nx = 1\n[a]\ny = 2\n"));
}

TEST(TomlDocument, ATableOfManyKeysIsReadInLinearTime) {
  // 100,000 keys (about 1.5 MB), the first given again at the end.
  struct Case {
    const char* header;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "duplicate key `key_000000` in document root"},
      {"[limits.extra]\n", "duplicate key `key_000000` in table `limits.extra`"},
  };
  for (const auto& c : cases) {
    std::string text = c.header;
    for (int i = 0; i < 100'000; ++i) text += fmt::format("key_{:06} = {}\n", i, i);
    auto whole = parse(text);
    ASSERT_TRUE(whole) << c.header;
    // An empty header leaves the keys in the root table; otherwise they sit in `limits.extra`.
    const Value& table = c.header[0] != '\0' ? *whole->find("limits")->find("extra") : *whole;
    ASSERT_EQ(table.entries.size(), 100'000u);
    EXPECT_EQ(table.find("key_099999")->integer, 99'999);
    EXPECT_EQ(table.entries[1].key, "key_000001");
    EXPECT_EQ(table.find("key_100000"), nullptr);

    // Timed in processor time, the best of up to three reads, so that a busy
    // machine does not decide it; a lookup through every key was quadratic
    // and took seconds.
    const std::size_t again = text.size();
    // `again` was taken before this append, so it is the offset of the repeated key. The key is
    // ten bytes long, which gives the span `again` to `again + 10`.
    text += "key_000000 = 1\n";
    double best = INFINITY;
    // Starting from infinity forces a first read; later ones run while the best is still 0.5 s or
    // more.
    for (int attempt = 0; attempt < 3 && best >= 0.5; ++attempt) {
      const std::clock_t start = std::clock();
      auto doc = parse(text);
      best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
      ASSERT_FALSE(doc) << c.header;
      EXPECT_EQ(doc.error().message, c.message);
      EXPECT_EQ(doc.error().span, (Span{again, again + 10}));
    }
    EXPECT_LT(best, 0.5) << c.header;
  }
}

TEST(TomlDocument, MalformedTextIsRefusedAtItsPlace) {
  // Each offset marks where reading breaks down, which need not be the start of the value. `1__0`
  // starts at byte 4 but fails at the first underscore, byte 5, while an unclosed string is
  // reported at its opening quote. The integer 9223372036854775808 is one more than a signed
  // 64-bit value can hold.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"a = \n", 4},
      {"a = 01\n", 4},
      {"a = 1__0\n", 5},
      {"a = .5\n", 4},
      {"a = 1.\n", 6},
      {"a = \"open\n", 4},
      {"a = \"\\q\"\n", 5},
      {"a = 1 b = 2\n", 6},
      {"a = { b = 1, }\n", 13},
      {"a = [1 2]\n", 7},
      {"[a\n", 2},
      {"a = 2024-13-01\n", 4},
      {"a = tru\n", 4},
      {"a = 1\rb = 2\n", 5},
      {"a = 9223372036854775808\n", 4},
      {"a = \"\x01\"\n", 5},
  };
  for (const auto& [text, at] : cases) {
    auto doc = parse(text);
    ASSERT_FALSE(doc) << text;
    EXPECT_EQ(doc.error().span.begin, at) << text << ": " << doc.error().message;
  }
  // The byte 0xFF cannot occur in UTF-8 at all.
  auto bad_utf8 = parse("a = \"\xff\"\n");
  ASSERT_FALSE(bad_utf8);
  EXPECT_EQ(bad_utf8.error().message, "invalid UTF-8");
}

TEST(TomlDocument, RenderedFrame) {
  struct Case {
    const char* what;
    std::string text;
    Span span;
    std::string frame;
  };
  // U+FFFD, the replacement character, written as its UTF-8 bytes.
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"second line", "a = 1\nbb = 'x'\n", Span{6, 8},
       "TOML parse error at line 2, column 1\n  |\n2 | bb = 'x'\n  | ^^\nwhy\n"},
      // Carets never run past the end of the line, and there is always one.
      {"span past the line", "k = [\n1]\n", Span{4, 9},
       "TOML parse error at line 1, column 5\n  |\n1 | k = [\n  |     ^\nwhy\n"},
      {"at the end of the text", "k = 1", Span{5, 5},
       "TOML parse error at line 1, column 6\n  |\n1 | k = 1\n  |      ^\nwhy\n"},
      // A line that is not UTF-8 is shown as text, each bad sequence one column.
      {"Latin-1 byte in a comment", "# caf\xE9 \xC3\xA9\nk = 1\n", Span{5, 6},
       "TOML parse error at line 1, column 6\n  |\n1 | # caf" + fffd + " \xC3\xA9\n  |      ^\nwhy\n"},
      {"cut sequence after a bad byte", "k = '\x80\xE2\x82'", Span{5, 6},
       "TOML parse error at line 1, column 6\n  |\n1 | k = '" + fffd + fffd + "'\n  |      ^\nwhy\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_positioned(c.text, c.span, "why"), c.frame) << c.what;
  }
}

}  // namespace
}  // namespace zeft::plotter::toml
