#pragma once
// Plotter command text: how the validation, the end-of-job expansion and the
// read-back all cut a command text into statements and name each statement by
// its mnemonic, so none of them accepts what another would refuse.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.hpp"

namespace zeft::plotter {

// Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);
// `text` with Unicode white space removed at both ends / at the start.
std::string_view trim_whitespace(std::string_view text);
std::string_view trim_whitespace_start(std::string_view text);
// True when the text is empty after trimming.
bool is_blank(std::string_view text);

// Statements of `text`, split at the first character of `terminator` (";" when
// it is empty), at line feeds and at carriage returns; trimmed; empty ones
// dropped.
std::vector<std::string> split_statements(std::string_view text, std::string_view terminator);

// The run of ASCII letters after an optional leading "!", upper-cased.
std::string parse_mnemonic(std::string_view statement);

// As `parse_mnemonic`, keeping the leading "!" ("!PG").
std::string normalise_mnemonic(std::string_view statement);

// ASCII a-z to A-Z; every other byte unchanged.
std::string ascii_uppercase(std::string_view text);

// Exact byte equality with some element of `list`.
bool contains_word(std::string_view word, const std::vector<std::string>& list);

// The command templates in their fixed order: each `initialise` entry,
// `select_tool`, `move_up`, `move_down`, `arc_relative`, each `terminate` entry.
std::vector<std::pair<std::string, std::string>> command_templates(const Commands& commands);
std::vector<std::string> command_template_texts(const Commands& commands);

// The mnemonic of every statement of every template, in template order (empty
// mnemonics kept).
std::vector<std::string> template_mnemonics(const Commands& commands, std::string_view terminator);
std::vector<std::string> template_mnemonics(const Driver& driver);

}  // namespace zeft::plotter
