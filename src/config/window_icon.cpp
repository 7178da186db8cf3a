#include "config/window_icon.hpp"

namespace zeft::config {

namespace {

constexpr bool inside_rounded_square(int x, int y) {
  constexpr int r = 6;
  int cx = x < r ? r : (x > icon_side - 1 - r ? icon_side - 1 - r : x);
  int cy = y < r ? r : (y > icon_side - 1 - r ? icon_side - 1 - r : y);
  int dx = x - cx;
  int dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

constexpr bool on_letter(int x, int y) {
  if (x < 8 || x > 23 || y < 7 || y > 24) return false;
  if (y <= 9 || y >= 22) return true;  // the two bars
  // The diagonal from the top bar's right end to the bottom bar's left end.
  int expected = 23 - (y - 10) * 15 / 11;
  return x >= expected - 2 && x <= expected + 1;
}

constexpr std::array<std::uint8_t, icon_side * icon_side * 4> draw() {
  std::array<std::uint8_t, icon_side * icon_side * 4> px{};
  for (int y = 0; y < icon_side; ++y) {
    for (int x = 0; x < icon_side; ++x) {
      std::size_t i = static_cast<std::size_t>((y * icon_side + x) * 4);
      if (!inside_rounded_square(x, y)) continue;  // transparent
      bool letter = on_letter(x, y);
      px[i] = letter ? 0xff : 0x0f;
      px[i + 1] = letter ? 0xff : 0x5c;
      px[i + 2] = letter ? 0xff : 0x63;
      px[i + 3] = 0xff;
    }
  }
  return px;
}

constexpr auto icon_pixels = draw();

}  // namespace

const std::array<std::uint8_t, icon_side * icon_side * 4>& window_icon_rgba() { return icon_pixels; }

}  // namespace zeft::config
