#pragma once
// The mask a photo is traced from: the run lengths the editor sends, and the
// one-byte-per-pixel picture they are laid out into.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace zeft::trace {

// The longest side a mask may have, in pixels.
inline constexpr std::uint64_t max_mask_side = 4096;

// A mask as the editor sends it: the pixels in row-major order (index
// y × width + x) as run lengths, alternately background (0) and part (1),
// starting with background; the first run is 0 when the first pixel is part.
struct TraceMask {
  std::vector<std::uint32_t> runs;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// A laid-out mask: one byte per pixel, 1 for part, 0 for background.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major

  // Whether (x, y) is a part pixel; everything outside the picture is background.
  bool set(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
  }
};

// Lays the runs out in order. Refuses, with the text the caller shows:
//  - a side outside 1 to 4096: "a mask is 1 to 4096 pixels a side, not <width> × <height>";
//  - a run that would pass the end of the mask: "the runs are longer than the mask";
//  - runs that end short of it: "the runs cover <covered> of <total> pixels".
// Positions are summed in 64 bits, so no run can wrap past the length check.
std::expected<Bitmap, std::string> lay_mask(const TraceMask& mask);

}  // namespace zeft::trace
