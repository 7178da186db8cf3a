#pragma once
// Bytes as UTF-8 text (the core's `utf8_lossy`: each ill-formed sequence
// becomes one U+FFFD), and paths shown through it.
#include <filesystem>
#include <string>
#include <string_view>

#include "text/utf8_lossy.hpp"

namespace zeft {

using plotter::utf8_lossy;

// A path's bytes as UTF-8 text, ill-formed sequences replaced.
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace zeft
