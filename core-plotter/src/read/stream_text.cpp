/*
 * Decodes UTF-8 once, in the constructor, into a code point and a byte offset per character, so
 * readers can index by character and still cut out the original bytes. The other methods only look
 * things up in the viewed bytes, which must therefore outlive the object.
 */
#include "read/stream_text.hpp"

#include <algorithm>

#include "driver/command_text.hpp"

namespace zeft::plotter {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at i; a malformed or overlong sequence gives one byte.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c < 0x80) return c;
  std::size_t n = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return kReplacement;
  }
  // len is still 1 here, so a sequence cut off by the end loses only its first byte and decoding
  // resumes at the next.
  if (i + n > s.size()) return kReplacement;
  for (std::size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (cc & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // least[n] is the smallest code point that needs n bytes: C0 80 decodes to 0, below 0x80, and is
  // rejected.
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  len = n;
  return cp;
}

}  // namespace

StreamText::StreamText(std::string_view bytes) : bytes_(bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii_ = false;
      break;
    }
  }
  if (ascii_) return;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t len = 1;
    codes_.push_back(decode(bytes, i, len));
    offsets_.push_back(i);
    i += len;
  }
  // The closing entry gives the last character an end: a lone "é" has offsets 0 and 2.
  offsets_.push_back(bytes.size());
}

std::string StreamText::text(std::size_t from, std::size_t to) const {
  if (from >= size() || to <= from) return {};
  if (to > size()) to = size();
  if (ascii_) return std::string(bytes_.substr(from, to - from));
  return std::string(bytes_.substr(offsets_[from], offsets_[to] - offsets_[from]));
}

bool StreamText::is_whitespace(std::size_t i) const {
  return i < size() && is_unicode_whitespace(at(i));
}

bool StreamText::is_ascii_letter(std::size_t i) const {
  // Past the end at gives 0, which is no letter, so scanning loops stop there without a check of
  // their own.
  const char32_t c = at(i);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool StreamText::is_digit(std::size_t i) const {
  const char32_t c = at(i);
  return c >= '0' && c <= '9';
}

std::size_t StreamText::count_bytes(char c) const {
  return static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), c));
}

}  // namespace zeft::plotter
