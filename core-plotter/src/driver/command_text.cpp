/*
 * Cuts command text into trimmed statements and names each one by its leading ASCII letters. Text
 * is walked one code point at a time, so multi-byte white space and terminators are matched whole.
 * The template functions flatten a Commands record into an ordered list, split each text and take
 * the mnemonic of each statement.
 */
#include "driver/command_text.hpp"

#include <algorithm>

namespace zeft::plotter {

namespace {

// Decodes one code point at `i` (the text is valid UTF-8 when it came from the
// TOML reader; a stray byte is taken as itself).
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  // The high bits of the lead byte give the sequence length; a lone continuation byte or one from
  // 0xF8 up counts as 1.
  std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // A sequence cut off by the end of the text also yields one byte, so a scan moves forward and
  // never reads past the end.
  if (n == 1 || i + n > s.size()) {
    len = 1;
    return c;
  }
  // The mask keeps the payload bits of the lead byte. For "§" (C2 A7), 0xC2 & 0x1F is 2, and (2 <<
  // 6) | 0x27 gives 0xA7.
  char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      len = 1;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  len = n;
  return cp;
}

// Length in bytes of the code point that ends at `end`.
std::size_t last_len(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  // Steps back over at most three continuation bytes, the most a four-byte sequence has.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t len = 0;
  decode(s, start, len);
  // If the sequence found does not finish exactly at `end`, the last byte stands alone.
  return start + len == end ? len : 1;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string letters_upper(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && is_ascii_letter(s[n])) ++n;
  return ascii_uppercase(s.substr(0, n));
}

}  // namespace

// The range stops at U+200A, so the zero width space U+200B is not trimmed.
bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_whitespace_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    char32_t c = decode(text, i, len);
    if (!is_unicode_whitespace(c)) break;
    i += len;
  }
  return text.substr(i);
}

std::string_view trim_whitespace(std::string_view text) {
  text = trim_whitespace_start(text);
  std::size_t end = text.size();
  while (end > 0) {
    // Stepping by whole code points matters here: "à" is C3 A0, and its last byte alone would pass
    // for a no-break space.
    std::size_t len = last_len(text, end);
    std::size_t l2 = 0;
    char32_t c = decode(text, end - len, l2);
    if (!is_unicode_whitespace(c)) break;
    end -= len;
  }
  return text.substr(0, end);
}

bool is_blank(std::string_view text) { return trim_whitespace(text).empty(); }

std::vector<std::string> split_statements(std::string_view text, std::string_view terminator) {
  char32_t boundary = U';';
  if (!terminator.empty()) {
    std::size_t len = 0;
    boundary = decode(terminator, 0, len);
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  // Reads `start` by reference, so each call takes the piece since the last boundary. The copy
  // into `out` lets the result outlive `text`.
  auto flush = [&](std::size_t end) {
    std::string_view piece = trim_whitespace(text.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    char32_t c = decode(text, i, len);
    // CR LF makes two boundaries with an empty piece between them, which flush drops.
    if (c == boundary || c == U'\n' || c == U'\r') {
      flush(i);
      start = i + len;
    }
    i += len;
  }
  // Picks up a last statement that has no terminator; after "IN;SP1;" this piece is empty and adds
  // nothing.
  flush(text.size());
  return out;
}

std::string parse_mnemonic(std::string_view statement) {
  std::string_view s = trim_whitespace_start(statement);
  if (s.empty() || s == "!") return {};
  // Only one "!" is removed, so "!!PG" has no leading letters and gives an empty mnemonic.
  if (s.front() == '!') s.remove_prefix(1);
  return letters_upper(s);
}

std::string normalise_mnemonic(std::string_view statement) {
  std::string_view s = trim_whitespace(statement);
  std::string prefix;
  if (!s.empty() && s.front() == '!') {
    prefix = "!";
    s.remove_prefix(1);
  }
  return prefix + letters_upper(s);
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte characters are outside a-z, so UTF-8 text stays intact.
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool contains_word(std::string_view word, const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& w) { return w == word; });
}

// An unset optional template adds no entry, while `move_up` and `move_down` are listed even when
// empty.
std::vector<std::pair<std::string, std::string>> command_templates(const Commands& commands) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : commands.initialise) out.emplace_back("initialise", t);
  if (commands.select_tool) out.emplace_back("select_tool", *commands.select_tool);
  out.emplace_back("move_up", commands.move_up);
  out.emplace_back("move_down", commands.move_down);
  if (commands.arc_relative) out.emplace_back("arc_relative", *commands.arc_relative);
  for (const auto& t : commands.terminate) out.emplace_back("terminate", t);
  return out;
}

std::vector<std::string> command_template_texts(const Commands& commands) {
  std::vector<std::string> out;
  // The list is a temporary owned by this loop, so its texts can be moved out.
  for (auto& [name, text] : command_templates(commands)) out.push_back(std::move(text));
  return out;
}

std::vector<std::string> template_mnemonics(const Commands& commands, std::string_view terminator) {
  std::vector<std::string> out;
  for (const auto& text : command_template_texts(commands)) {
    for (const auto& statement : split_statements(text, terminator)) {
      // One template can add several entries: "AA1,2;;10,20" gives "AA" and "", as the empty
      // middle piece is dropped but "10,20" is a statement without letters.
      out.push_back(parse_mnemonic(statement));
    }
  }
  return out;
}

std::vector<std::string> template_mnemonics(const Driver& driver) {
  return template_mnemonics(driver.commands, driver.language.terminator);
}

}  // namespace zeft::plotter
