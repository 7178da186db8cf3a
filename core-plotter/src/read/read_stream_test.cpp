/*
 * Tests reading from single numbers up to traced contours, mostly by running a short stream
 * through read_stream and comparing tokens, contours or the refusal message. The helper read
 * expects success and returns the result, while refusal expects a SIMULATION_FAILED error without
 * a subject and returns its message. Both use a fixture driver unless a test passes one with
 * another dialect or emulation. Number parsing, word translation and coordinate rounding are also
 * called directly.
 */
#include "read/read_stream.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"
#include "read/decimal_number.hpp"
#include "read/pen_interpreter.hpp"
#include "read/stream_tokens.hpp"

namespace zeft::plotter {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StreamToken and outside the unnamed one below. A failed comparison then shows a token as, for
// example, "!PG@24[]".
void PrintTo(const StreamToken& t, std::ostream* os) {
  *os << (t.bang ? "!" : "") << t.mnemonic << "@" << t.position << "[";
  for (double p : t.params) *os << p << " ";
  *os << "]";
}

namespace {

using Points = std::vector<PlotterPoint>;

const std::string kHpglSwitch = std::string("\x1b;@:\r\nSET EMULATION = HPGL.\r\nEND.\r\n");
const std::string kDmplSwitch = std::string("\x1b;@:\r\nSET EMULATION = DMPL.\r\nEND.\r\n");

Driver hpgl() { return test::fixture_driver(); }
Driver dmpl() {
  Driver d = test::fixture_driver();
  d.language.dialect = Dialect::dmpl;
  return d;
}

// A refused stream records a failure but still returns an empty ReadBack, so callers assert the
// token or contour count before they index.
ReadBack read(std::string_view text, const Driver& d = hpgl()) {
  auto r = read_stream(text, d);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? *r : ReadBack{};
}

std::string refusal(std::string_view text, const Driver& d = hpgl()) {
  auto r = read_stream(text, d);
  // This text stands for success, so a table row can also say that a stream is accepted.
  if (r) return "(read)";
  EXPECT_EQ(r.error().kind, PlotErrorKind::SIMULATION_FAILED);
  EXPECT_FALSE(r.error().subject.has_value());
  return r.error().message;
}

// The lengths straddle the two numbers a list holds in place: zero, one and two stay there, three
// and nine need the heap.
TEST(TokenNumbers, CopiesMovesAndGrowsLikeAList) {
  for (const std::vector<double>& values :
       {std::vector<double>{}, std::vector<double>{7}, std::vector<double>{1, 2}, std::vector<double>{1, 2, 3},
        std::vector<double>{-1, 0.5, 1e300, 4, 5, 6, 7, 8, 9}}) {
    TokenNumbers built;
    for (double v : values) built.push_back(v);
    // For nine values this allocates exactly nine slots, while push_back doubles from 2 through 4
    // and 8 to 16. The two must still be equal, so capacity may not enter the comparison.
    const TokenNumbers listed(values);
    EXPECT_EQ(std::vector<double>(built.begin(), built.end()), values);
    EXPECT_EQ(built, listed);
    TokenNumbers copy(built);
    // Starting with four numbers on the heap makes the copy assignment reuse a block for short
    // lists and replace it for nine values.
    TokenNumbers assigned{9, 9, 9, 9};
    assigned = copy;
    TokenNumbers moved(std::move(copy));
    TokenNumbers move_assigned{1};
    move_assigned = std::move(assigned);
    for (const TokenNumbers* n : {&moved, &move_assigned}) {
      EXPECT_EQ(std::vector<double>(n->begin(), n->end()), values) << values.size() << " numbers";
    }
    EXPECT_TRUE(copy.empty());
    copy.push_back(3);  // a moved-from list is empty and usable
    EXPECT_EQ(copy, (TokenNumbers{3}));
    // Ten numbers are more than the longest list above, so the lengths alone make these unequal.
    EXPECT_NE(built, (TokenNumbers{4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  }
}

TEST(DecimalNumber, Syntax) {
  EXPECT_EQ(parse_decimal("1."), 1.0);
  EXPECT_EQ(parse_decimal(".5"), 0.5);
  EXPECT_EQ(parse_decimal("-2.25"), -2.25);
  EXPECT_EQ(parse_decimal("+7"), 7.0);
  EXPECT_EQ(parse_decimal("-"), std::nullopt);
  EXPECT_EQ(parse_decimal("."), std::nullopt);
  EXPECT_EQ(parse_decimal("-."), std::nullopt);
  EXPECT_EQ(parse_decimal("1.2.3"), std::nullopt);
  // A number too large for a double is still well-formed, so it parses to infinity instead of
  // being refused.
  EXPECT_EQ(parse_decimal(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(shortest_decimal(100), "100");
  EXPECT_EQ(shortest_decimal(0.5), "0.5");
  EXPECT_EQ(shortest_decimal(-2), "-2");
  EXPECT_EQ(shortest_decimal(0.1), "0.1");
}

TEST(HpglTokens, Table) {
  // Spaces and commas both separate numbers, and a doubled comma adds none. The position of "!pg"
  // is that of its "!", 24, and the line break ends PA just as a semicolon would.
  auto r = read("PU0,0;PD100 200,300,400;!pg;pa10,,20\nSP1");
  ASSERT_EQ(r.tokens.size(), 5u);
  EXPECT_EQ(r.tokens[0], (StreamToken{"PU", {0, 0}, 0, false}));
  EXPECT_EQ(r.tokens[1], (StreamToken{"PD", {100, 200, 300, 400}, 6, false}));
  EXPECT_EQ(r.tokens[2], (StreamToken{"PG", {}, 24, true}));
  EXPECT_EQ(r.tokens[3], (StreamToken{"PA", {10, 20}, 28, false}));
  EXPECT_EQ(r.tokens[4], (StreamToken{"SP", {1}, 37, false}));
  // A letter ends a token: G1X10 is two tokens.
  auto g = read("G1X10");
  ASSERT_EQ(g.tokens.size(), 2u);
  EXPECT_EQ(g.tokens[0], (StreamToken{"G", {1}, 0, false}));
  EXPECT_EQ(g.tokens[1], (StreamToken{"X", {10}, 2, false}));
}

TEST(HpglTokens, Refusals) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"PA10;#", "byte 5: expected a mnemonic and found `#`"},
      {"PA10#", "byte 4: `#` is not a parameter"},
      {"PA1.2.3", "byte 2: `1.2.3` is not a number"},
      {"PA-", "byte 2: `-` is not a number"},
      {"PA10;!;", "byte 5: expected a mnemonic and found `!`"},
      {"X", "(read)"},
      {"\x1b;@:", "byte 0: expected a mnemonic and found `\x1b`"},
      // Positions count characters: the two-byte "é" is one.
      {"PU0,0;é", "byte 6: expected a mnemonic and found `é`"},
      {"PUé", "byte 2: `é` is not a parameter"},
      {"PU0\v0", "byte 3: `\v` is not a parameter"},
  };
  // "X" is accepted because any run of letters counts as a mnemonic, known or not. The vertical
  // tab is refused because only tab, space and comma may stand between parameters.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

TEST(HpglTokens, EmulationSwitch) {
  Driver summa = hpgl();
  summa.language.emulation = Emulation::summa_hpgl;
  auto r = read(kHpglSwitch + "IN;PU0,0;", summa);
  ASSERT_EQ(r.tokens.size(), 2u);
  EXPECT_EQ(r.tokens[0].position, 0u);
  EXPECT_EQ(r.tokens[1].position, 3u);
  // A stream that starts with a switch the driver does not declare stops at once.
  EXPECT_EQ(refusal(kHpglSwitch + "IN;"), "byte 0: expected a mnemonic and found `\x1b`");
  // The other language's switch is not removed either.
  EXPECT_EQ(refusal(kDmplSwitch + "IN;", summa), "byte 0: expected a mnemonic and found `\x1b`");
}

TEST(DmplTokens, Table) {
  Driver summa = dmpl();
  summa.language.emulation = Emulation::summa_dmpl;
  // EC1, @, L0, P0, ECN and E leave no token but still take up characters, so H is at 7 and V10 at
  // 41. L1 and A3,4 have numbers that rule out a translation, so they stay as text.
  auto r = read(kDmplSwitch + ";: EC1 H A U100,200 @ D-5,.5 L0 P0 ECN E V10 D L1 A3,4 Z", summa);
  std::vector<StreamToken> expected{
      {"IN", {}, 0, false},          {"PU", {0, 0}, 7, false},    {"PA", {}, 9, false},
      {"PU", {100, 200}, 11, false}, {"PD", {-5, 0.5}, 22, false}, {"V10", {}, 41, false},
      {"PD", {}, 45, false},         {"L1", {}, 47, false},       {"A3,4", {}, 50, false},
      {"Z", {}, 55, false},
  };
  EXPECT_EQ(r.tokens, expected);
}

TEST(DmplTokens, Refusals) {
  // A semicolon counts only as the first half of ";:", so a lone one is refused.
  EXPECT_EQ(refusal(";:\n;", dmpl()), "byte 3: expected a DM/PL word and found `;`");
  // Unlike in HP-GL, a space ends the number list here, and the 2 is then read as the start of a
  // new word.
  EXPECT_EQ(refusal("U100 200", dmpl()), "byte 5: expected a DM/PL word and found `2`");
  EXPECT_EQ(refusal("U1.2.3", dmpl()), "byte 1: `1.2.3` is not a number");
  EXPECT_EQ(refusal("U1,-", dmpl()), "byte 3: `-` is not a number");
}

TEST(DmplWords, Translation) {
  using V = std::vector<double>;
  EXPECT_EQ(translate_dmpl_word("U", V{1, 2}), DmplMeaning(DmplPenCommand{"PU", {1, 2}}));
  EXPECT_EQ(translate_dmpl_word("D", V{}), DmplMeaning(DmplPenCommand{"PD", {}}));
  EXPECT_EQ(translate_dmpl_word("H", V{}), DmplMeaning(DmplPenCommand{"PU", {0, 0}}));
  // EC is dropped only with the single number 1, and H is a pen command only without numbers;
  // other forms come back as text.
  EXPECT_EQ(translate_dmpl_word("EC", V{1}), DmplMeaning(DmplDropped{}));
  EXPECT_EQ(translate_dmpl_word("EC", V{5}), DmplMeaning(DmplUntranslatable{"EC5"}));
  EXPECT_EQ(translate_dmpl_word("H", V{1}), DmplMeaning(DmplUntranslatable{"H1"}));
  // The text is rebuilt from the values, joined by commas and without a trailing ".0".
  EXPECT_EQ(translate_dmpl_word("VS", V{10, 0.5, -2}), DmplMeaning(DmplUntranslatable{"VS10,0.5,-2"}));
}

// The rows cover contour boundaries and flags. IN forgets an earlier PU, so the next PD is
// reported. SP2 with the pen down ends one contour, and the next starts at (100, 0), where the pen
// stands.
TEST(PenInterpreter, Traces) {
  struct Case {
    const char* stream;
    std::vector<StreamContour> contours;
    bool pd_without_pu;
    bool tool_change_down;
    bool relative;
  } cases[] = {
      {"PD;", {}, true, false, false},
      {"PU;PD;", {}, false, false, false},
      {"PU;IN;PD;", {}, true, false, false},
      {"PU0,0;PD100,0;SP2;PD100,100;PU;",
       {{{{0, 0}, {100, 0}}, false}, {{{100, 0}, {100, 100}}, false}},
       false, true, false},
      {"PU0,0;PD;PU;", {}, false, false, false},
      {"PU0,0;PD;PA100,0,100,100,0,100,0,0;PU;",
       {{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true}},
       false, false, false},
      {"PA1.5,2.5;PD;PA-2.5,0;", {{{{2, 3}, {-3, 0}}, false}}, true, false, false},
      {"PU10,10;PR;PD5,0,0,5;PU;", {{{{10, 10}, {15, 10}, {15, 15}}, false}}, false, false, true},
      {"PU0,0;PA10;PD;PU;", {}, false, false, false},
      {"PU0,0;PD1,1,2;PU;", {{{{0, 0}, {1, 1}}, false}}, false, false, false},
      {"PU0,0;PD;AA0,0;AA0,0,0;PU;", {}, false, false, false},
  };
  // The remaining rows cover input that draws nothing: a lone coordinate, an arc with two numbers,
  // and an arc centred on the pen. The row without a closing PU shows that the end of the stream
  // also finishes a contour.
  for (const Case& c : cases) {
    auto r = read(c.stream);
    EXPECT_EQ(r.contours, c.contours) << c.stream;
    EXPECT_EQ(r.pd_without_pu, c.pd_without_pu) << c.stream;
    EXPECT_EQ(r.tool_change_down, c.tool_change_down) << c.stream;
    EXPECT_EQ(r.relative_seen, c.relative) << c.stream;
  }
}

TEST(PenInterpreter, FullCircleIsChordedByLength) {
  auto r = read("PU100,0;PD;AA0,0,360;PU;");
  ASSERT_EQ(r.contours.size(), 1u);
  const auto& c = r.contours[0];
  EXPECT_EQ(c.points.size(), 159u);  // 158 chords: 71 by sagitta, 720 by angle, 158 by length
  EXPECT_EQ(c.points.front(), (PlotterPoint{100, 0}));
  EXPECT_EQ(c.points.back(), (PlotterPoint{100, 0}));
  EXPECT_TRUE(c.closed);
  // Chord ends are rounded to whole units, so the traced length runs a little long.
  EXPECT_NEAR(r.blade_down_in * 1016, 2 * 3.141592653589793 * 100, 5.0);
}

TEST(PenInterpreter, RelativeArcAndBladeTravel) {
  // AR: centre 100 units in +X from the pen; -90 degrees ends at (100, 100).
  auto r = read("PU0,0;PD;AR100,0,-90,5;PU;");
  ASSERT_EQ(r.contours.size(), 1u);
  // Seen from the centre the pen starts at 180 degrees and turns back to 90. The trailing 5 is
  // consumed with the arc's group and changes nothing.
  EXPECT_EQ(r.contours[0].points.back(), (PlotterPoint{100, 100}));
  auto lines = read("PU0,0;PD1016,0,1016,1016;PU0,0;");
  // Two cuts of 1016 units make 2032 units, or 2 inches at 1016 per inch; the return under PU adds
  // nothing.
  EXPECT_DOUBLE_EQ(lines.blade_down_in, 2.0);
  EXPECT_EQ(stream_coordinate(std::nan("")), 0);
  EXPECT_EQ(stream_coordinate(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(stream_coordinate(-2.5), -3);
  // The double just below 2.5 stays at 2, whereas the exact half in the line above moves away from
  // zero.
  EXPECT_EQ(stream_coordinate(2.4999999999999996), 2);
}

}  // namespace
}  // namespace zeft::plotter
