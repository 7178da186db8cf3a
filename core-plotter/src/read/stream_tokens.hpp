#pragma once
// Cutting a stream into tokens: HP-GL mnemonics with their parameters, and DM/PL
// words translated to the pen commands they stand for.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/plot_error.hpp"
#include "read/stream_text.hpp"
#include "read/stream_token.hpp"

namespace zeft::plotter {

// A refusal is SIMULATION_FAILED with the character position in its message.
std::expected<std::vector<StreamToken>, PlotError> tokenize_hpgl(const StreamText& text);
std::expected<std::vector<StreamToken>, PlotError> tokenize_dmpl(const StreamText& text);

// What a DM/PL word means.
struct DmplPenCommand {
  std::string mnemonic;  // "PU", "PD", "PA"
  std::vector<double> numbers;
  bool operator==(const DmplPenCommand&) const = default;
};
struct DmplDropped {
  bool operator==(const DmplDropped&) const = default;
};
struct DmplUntranslatable {
  std::string text;  // the word followed by its numbers joined with ","
  bool operator==(const DmplUntranslatable&) const = default;
};
using DmplMeaning = std::variant<DmplPenCommand, DmplDropped, DmplUntranslatable>;

DmplMeaning translate_dmpl_word(std::string_view word, const std::vector<double>& numbers);

}  // namespace zeft::plotter
