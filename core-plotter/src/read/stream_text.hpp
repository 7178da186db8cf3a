#pragma once
// A stream as a sequence of characters: positions in reader messages count
// characters, not bytes, and the character shown is the stream's own.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeft::plotter {

class StreamText {
 public:
  // UTF-8 is decoded; a byte that does not start a valid sequence is one
  // character of its own that is neither white space nor a letter.
  explicit StreamText(std::string_view bytes);

  std::size_t size() const { return ascii_ ? bytes_.size() : codes_.size(); }
  bool at_end(std::size_t i) const { return i >= size(); }
  // The code point at i (U+FFFD for an undecodable byte); 0 past the end.
  char32_t at(std::size_t i) const {
    if (i >= size()) return 0;
    return ascii_ ? static_cast<char32_t>(static_cast<unsigned char>(bytes_[i])) : codes_[i];
  }
  // The bytes of the characters [from, to).
  std::string text(std::size_t from, std::size_t to) const;
  // The bytes of the character at i.
  std::string text(std::size_t i) const { return text(i, i + 1); }

  bool is_whitespace(std::size_t i) const;
  bool is_ascii_letter(std::size_t i) const;
  bool is_digit(std::size_t i) const;
  bool is(std::size_t i, char c) const { return at(i) == static_cast<char32_t>(static_cast<unsigned char>(c)); }
  // How often the byte `c` occurs in the whole text.
  std::size_t count_bytes(char c) const;

 private:
  // An ASCII stream (the usual case) is its own character table; otherwise each
  // character's code point and byte offset are kept.
  std::string_view bytes_;
  bool ascii_ = true;
  std::vector<char32_t> codes_;
  std::vector<std::size_t> offsets_;  // one more than codes_: the end of the text
};

}  // namespace zeft::plotter
