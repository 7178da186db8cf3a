/*
 * Writes text between double quotes for messages, passing it byte by byte through append_escaped.
 */
#include "driver/quoted_text.hpp"

#include <fmt/format.h>

namespace zeft::plotter {

void append_escaped(std::string& out, char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test; the
  // unsigned copy lets UTF-8 through unchanged.
  const auto u = static_cast<unsigned char>(c);
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (u < 0x20 || u == 0x7f) {
        out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(u));
      } else {
        out += c;
      }
  }
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) append_escaped(out, c);
  out += '"';
  return out;
}

}  // namespace zeft::plotter
