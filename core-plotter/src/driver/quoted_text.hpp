#pragma once
// A text in double quotes as the driver's and the check's messages show it.

#include <string>
#include <string_view>

namespace zeft::plotter {

// Appends `c` as it stands inside a quoted text: a quote or backslash escaped
// with a backslash, \n \r \t as such, other control characters as \u{hex}.
void append_escaped(std::string& out, char c);

// `text` in double quotes, each character as append_escaped writes it.
std::string quoted_text(std::string_view text);

}  // namespace zeft::plotter
