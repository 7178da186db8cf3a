#pragma once
// The 32 x 32 RGBA window icon compiled into the program: a white "Z" on a
// rounded dark-teal square, transparent outside it.
#include <array>
#include <cstdint>

namespace zeft::config {

inline constexpr int icon_side = 32;

const std::array<std::uint8_t, icon_side * icon_side * 4>& window_icon_rgba();

}  // namespace zeft::config
