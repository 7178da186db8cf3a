#pragma once
// Bytes as UTF-8 text: every ill-formed sequence (its longest valid prefix)
// becomes one U+FFFD, as browsers and most runtimes do it.
#include <cstdint>
#include <string>
#include <string_view>

namespace zeft::plotter {

std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of code point `cp` (at most U+10FFFF; the caller
// has already refused surrogates and larger values).
inline void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace zeft::plotter
