/*
 * Cuts a stream into StreamTokens for either language and stops at the first text that fits
 * nowhere, naming its position. Both tokenizers move one index forward with take_letters and
 * take_number_chars, which only gather characters; parse_decimal then judges the number. The HP-GL
 * side keeps the letters as the mnemonic, while the DM/PL side sends each word through
 * translate_dmpl_word, so the interpreter meets the same pen commands from both.
 */
#include "read/stream_tokens.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "driver/command_text.hpp"
#include "read/decimal_number.hpp"

namespace zeft::plotter {

namespace {

PlotError refusal(std::string message) {
  return plot_error_new(PlotErrorKind::SIMULATION_FAILED, std::move(message));
}

// The longest run of ASCII letters from i, upper-cased; i moves past it.
std::string take_letters(const StreamText& text, std::size_t& i) {
  const std::size_t from = i;
  while (text.is_ascii_letter(i)) ++i;
  return ascii_uppercase(text.text(from, i));
}

// An optional sign and the longest run of digits and points from i; i moves past them.
std::size_t take_number_chars(const StreamText& text, std::size_t& i) {
  const std::size_t from = i;
  // A lone sign counts as taken, so "-" is reported as a bad number and not as a stray character.
  if (text.is(i, '-') || text.is(i, '+')) ++i;
  while (text.is_digit(i) || text.is(i, '.')) ++i;
  return i - from;
}

}  // namespace

std::expected<std::vector<StreamToken>, PlotError> tokenize_hpgl(const StreamText& text) {
  std::vector<StreamToken> tokens;
  // About one token per terminated statement or per line.
  tokens.reserve(std::max(text.count_bytes(';'), text.count_bytes('\n')) + 1);
  std::size_t i = 0;
  while (true) {
    while (!text.at_end(i) && (text.is_whitespace(i) || text.is(i, ';'))) ++i;
    if (text.at_end(i)) break;
    StreamToken token;
    // Set before a "!" is skipped, so both the token and a refusal such as the one for "!;" point
    // at it.
    token.position = i;
    if (text.is(i, '!')) {
      token.bang = true;
      ++i;
    }
    token.mnemonic = take_letters(text, i);
    if (token.mnemonic.empty()) {
      return std::unexpected(refusal(fmt::format("byte {}: expected a mnemonic and found `{}`",
                                                 token.position, text.text(token.position))));
    }
    while (!text.at_end(i)) {
      if (text.is(i, '\t') || text.is(i, ' ') || text.is(i, ',')) {
        ++i;
        continue;
      }
      // None of these is consumed: the outer loop skips separators, and a letter or "!" begins the
      // next token. A line break thus ends the parameters, and a digit after it is refused for
      // want of a mnemonic.
      if (text.is(i, ';') || text.is_ascii_letter(i) || text.is(i, '\n') || text.is(i, '\r') ||
          text.is(i, '!')) {
        break;
      }
      const std::size_t start = i;
      if (take_number_chars(text, i) == 0) {
        return std::unexpected(
            refusal(fmt::format("byte {}: `{}` is not a parameter", start, text.text(start))));
      }
      const std::string taken = text.text(start, i);
      const auto value = parse_decimal(taken);
      if (!value) {
        return std::unexpected(refusal(fmt::format("byte {}: `{}` is not a number", start, taken)));
      }
      token.params.push_back(*value);
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// U and D accept any numbers, but the other words translate only with the exact numbers tested
// here. Whatever matches no rule keeps its text, so A without numbers becomes PA while A3,4 stays
// "A3,4".
DmplMeaning translate_dmpl_word(std::string_view word, const std::vector<double>& numbers) {
  const bool none = numbers.empty();
  const bool one = numbers.size() == 1;
  if (word == "U") return DmplPenCommand{"PU", numbers};
  if (word == "D") return DmplPenCommand{"PD", numbers};
  if (word == "A" && none) return DmplPenCommand{"PA", {}};
  if (word == "H" && none) return DmplPenCommand{"PU", {0, 0}};
  if (word == "E" && none) return DmplDropped{};
  if ((word == "L" || word == "P") && one && numbers[0] == 0) return DmplDropped{};
  if (word == "EC" && one && numbers[0] == 1) return DmplDropped{};
  if (word == "ECN" && none) return DmplDropped{};
  std::string text(word);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) text += ',';
    text += shortest_decimal(numbers[k]);
  }
  return DmplUntranslatable{std::move(text)};
}

std::expected<std::vector<StreamToken>, PlotError> tokenize_dmpl(const StreamText& text) {
  std::vector<StreamToken> tokens;
  std::size_t i = 0;
  while (true) {
    while (text.is_whitespace(i)) ++i;
    if (text.at_end(i)) break;
    const std::size_t x = i;
    // Tested before the letters, since neither character could start a word. At the end of the
    // text the second test sees 0 and fails.
    if (text.is(i, ';') && text.is(i + 1, ':')) {
      tokens.push_back(StreamToken{"IN", {}, x, false});
      i += 2;
      continue;
    }
    if (text.is(i, '@')) {
      ++i;
      continue;
    }
    const std::string word = take_letters(text, i);
    if (word.empty()) {
      return std::unexpected(refusal(
          fmt::format("byte {}: expected a DM/PL word and found `{}`", x, text.text(x))));
    }
    std::vector<double> numbers;
    while (true) {
      while (text.is(i, ',')) ++i;
      // Commas before a number are skipped however many there are, so "U,1,,2" gives 1 and 2, and
      // a trailing comma is accepted.
      const std::size_t j = i;
      if (take_number_chars(text, i) == 0) break;
      const std::string taken = text.text(j, i);
      const auto value = parse_decimal(taken);
      if (!value) {
        return std::unexpected(refusal(fmt::format("byte {}: `{}` is not a number", j, taken)));
      }
      numbers.push_back(*value);
      // Only a comma continues the list; after anything else the outer loop expects a new word.
      if (!text.is(i, ',')) break;
    }
    const DmplMeaning meaning = translate_dmpl_word(word, numbers);
    // A DmplDropped meaning matches neither branch and leaves no token.
    if (const auto* pen = std::get_if<DmplPenCommand>(&meaning)) {
      tokens.push_back(StreamToken{pen->mnemonic, pen->numbers, x, false});
    } else if (const auto* other = std::get_if<DmplUntranslatable>(&meaning)) {
      // The numbers are already part of the text, so params stays empty.
      tokens.push_back(StreamToken{other->text, {}, x, false});
    }
  }
  return tokens;
}

}  // namespace zeft::plotter
