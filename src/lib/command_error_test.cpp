/*
 * Compares the serialised error object and the coded text with exact strings, so key order, the
 * null subject and escaping are all fixed.
 */
#include "lib/command_error.hpp"

#include <gtest/gtest.h>

TEST(CommandError, WritesTheThreeKeysInOrderWithNullSubject) {
  auto e = zeft::command_error("ZEFT_PLOT_UNKNOWN", "the plotter module stopped");
  EXPECT_EQ(zeft::to_json(e).dump(),
            R"({"code":"ZEFT_PLOT_UNKNOWN","message":"the plotter module stopped","subject":null})");
}

TEST(CommandError, WritesThePresentSubject) {
  auto e = zeft::command_error_with_subject("ZEFT_PLOT_DRIVER_INVALID", "generic-hpgl", "bad");
  EXPECT_EQ(zeft::to_json(e).dump(), R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"bad","subject":"generic-hpgl"})");
}

TEST(CommandError, EscapesQuotesAndLineBreaksAndReadsBackTheSame) {
  const std::string message = "line one\nthe \"quoted\" value\\ and a tab\t";
  auto e = zeft::command_error("ZEFT_PLOT_UNKNOWN", message);
  const std::string text = zeft::to_json(e).dump();
  // dump() writes the line break as a backslash and an n, which keeps the error on one line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find(R"(\"quoted\")"), std::string::npos);
  // Parsing has to undo the escaping exactly, backslash and tab included.
  EXPECT_EQ(nlohmann::json::parse(text)["message"].get<std::string>(), message);
}

TEST(CodedText, CodeColonBlankMessage) {
  // The quotes stay bare because coded_text joins plain text and does no JSON escaping.
  EXPECT_EQ(zeft::coded_text("ZEFT_NOT_FOUND", "no driver page for \"x\""), "ZEFT_NOT_FOUND: no driver page for \"x\"");
}
