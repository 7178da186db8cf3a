#include "check/list_form.hpp"

#include <fmt/format.h>

namespace zeft::plotter {

std::string list_form(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (char c : items[i]) {
      const auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (u < 0x20 || u == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", u);
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }
  out += "]";
  return out;
}

}  // namespace zeft::plotter
