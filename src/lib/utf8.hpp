#pragma once
// Bytes as UTF-8 text: every ill-formed sequence (its longest valid prefix)
// becomes one U+FFFD, as browsers and most runtimes do it.
#include <filesystem>
#include <string>
#include <string_view>

namespace zeft {

std::string utf8_lossy(std::string_view bytes);

// A path's bytes as UTF-8 text, ill-formed sequences replaced.
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace zeft
