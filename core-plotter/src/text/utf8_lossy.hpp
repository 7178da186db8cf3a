#pragma once
// Bytes as UTF-8 text: every ill-formed sequence (its longest valid prefix)
// becomes one U+FFFD, as browsers and most runtimes do it.
#include <string>
#include <string_view>

namespace zeft::plotter {

std::string utf8_lossy(std::string_view bytes);

}  // namespace zeft::plotter
