#include "lib/utf8.hpp"

#include <gtest/gtest.h>

TEST(Utf8Lossy, ValidTextIsUnchangedAndEachBadSequenceIsOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  for (const auto& c : std::vector<Case>{
           {"plain ascii", "plain ascii"},
           {"ж€𝄞", "ж€𝄞"},
           {"a\xFF" "b", "a" + r + "b"},
           {"\xC0\xAF", r + r},                 // overlong lead bytes are each bad
           {"\xE2\x82", r},                     // truncated at the end: one replacement
           {"\xE2\x82" "A", r + "A"},           // truncated before ASCII
           {"\xED\xA0\x80", r + r + r},         // a surrogate half
           {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
           {"\xF0\x9F\x98", r},                 // a cut four-byte character
           {"\x80\x80", r + r},
       }) {
    EXPECT_EQ(zeft::utf8_lossy(c.in), c.out) << c.in;
  }
}
