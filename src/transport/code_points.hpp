#pragma once
// The code points of UTF-8 text, for the device-name rules.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zeft::transport {

// The code points of `text`, or none when it is not well-formed UTF-8.
std::optional<std::vector<std::uint32_t>> code_points(std::string_view text);

// Code points 0-31, 127-159 (control characters).
inline bool is_control(std::uint32_t cp) { return cp < 32 || (cp >= 127 && cp <= 159); }

// The Unicode white-space characters (blank, tab, line ends, no-break and
// typographic spaces, ...).
bool is_white_space(std::uint32_t cp);

}  // namespace zeft::transport
