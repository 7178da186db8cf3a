/*
 * Pins down the splitting, naming and ordering rules with literal inputs, including multi-byte
 * characters and statements without letters. The last test runs the whole path from a Commands
 * record to its mnemonics.
 */
#include "driver/command_text.hpp"

#include <gtest/gtest.h>

namespace zeft::plotter {
namespace {

using V = std::vector<std::string>;

TEST(CommandText, SplitStatements) {
  EXPECT_EQ(split_statements("IN;SP1;", ";"), (V{"IN", "SP1"}));
  // The piece between the two semicolons holds only a line break and a space, so it vanishes.
  EXPECT_EQ(split_statements("IN;\r\n ;PU0,0", ";"), (V{"IN", "PU0,0"}));
  EXPECT_EQ(split_statements(" ; ;\n", ";"), V{});
  EXPECT_EQ(split_statements("IN;SP1", ""), (V{"IN", "SP1"}));           // empty terminator: ";"
  EXPECT_EQ(split_statements("IN;SP1\nPU", "\n"), (V{"IN;SP1", "PU"}));  // only line breaks
  EXPECT_EQ(split_statements("IN:SP1;PU", ":;"), (V{"IN", "SP1;PU"}));   // first character only
  EXPECT_EQ(split_statements("IN\nSP1\rPU", ";"), (V{"IN", "SP1", "PU"}));
  // Unicode white space around a statement is trimmed (U+3000, U+00A0).
  EXPECT_EQ(split_statements("\u3000IN\u00a0;", ";"), V{"IN"});
  // A multi-byte terminator character.
  EXPECT_EQ(split_statements("IN§SP1", "§"), (V{"IN", "SP1"}));
}

TEST(CommandText, Mnemonics) {
  EXPECT_EQ(parse_mnemonic(" !pg 1"), "PG");
  EXPECT_EQ(parse_mnemonic("SP1"), "SP");
  EXPECT_EQ(parse_mnemonic("pa10,20"), "PA");
  EXPECT_EQ(parse_mnemonic("10,20"), "");
  EXPECT_EQ(parse_mnemonic("!"), "");
  // The second "!" ends the letter run before it starts.
  EXPECT_EQ(parse_mnemonic("!!PG"), "");
  // "Ä" begins with a non-ASCII byte, so the run is empty although "B" follows.
  EXPECT_EQ(parse_mnemonic("ÄB"), "");
  EXPECT_EQ(parse_mnemonic("\u2003PU"), "PU");
  EXPECT_EQ(normalise_mnemonic("!pg"), "!PG");
  // The ";" is not stripped as such; it just ends the letter run.
  EXPECT_EQ(normalise_mnemonic("  PG;"), "PG");
  EXPECT_EQ(normalise_mnemonic("!"), "!");
  EXPECT_EQ(normalise_mnemonic(""), "");
  EXPECT_EQ(ascii_uppercase("aäz1"), "AäZ1");
  EXPECT_FALSE(contains_word("sp", V{"SP"}));
  EXPECT_TRUE(contains_word("SP", V{"SP"}));
}

TEST(CommandText, TemplateMnemonicsInTemplateOrder) {
  Commands c;
  c.initialise = {"IN;", "SP1;"};
  c.move_up = "PU{x},{y};";
  c.move_down = "PD{x},{y};";
  c.terminate = {"PU0,0;", "SP0;"};
  // `select_tool` and `arc_relative` are still unset and leave no gap in the list.
  EXPECT_EQ(template_mnemonics(c, ";"), (V{"IN", "SP", "PU", "PD", "PU", "SP"}));
  c.select_tool = "SP{tool};";
  c.arc_relative = "AA{dx},{dy},{sweep};;10,20";
  // The second "SP" comes from `select_tool`; the empty entry is "10,20" from `arc_relative`.
  EXPECT_EQ(template_mnemonics(c, ";"), (V{"IN", "SP", "SP", "PU", "PD", "AA", "", "PU", "SP"}));
}

}  // namespace
}  // namespace zeft::plotter
