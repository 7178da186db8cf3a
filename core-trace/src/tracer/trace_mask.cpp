/*
 * Sides are checked before anything is allocated, then one walk over the runs either fills the
 * picture exactly or ends in a refusal text.
 */
#include "tracer/trace_mask.hpp"

#include <algorithm>

namespace zeft::trace {

std::expected<Bitmap, std::string> lay_mask(const TraceMask& mask) {
  if (mask.width < 1 || mask.width > max_mask_side || mask.height < 1 || mask.height > max_mask_side) {
    return std::unexpected("a mask is 1 to 4096 pixels a side, not " + std::to_string(mask.width) + " \u00d7 " +
                           std::to_string(mask.height));
  }
  const std::uint64_t total = mask.width * mask.height;
  Bitmap bitmap;
  bitmap.width = static_cast<int>(mask.width);
  bitmap.height = static_cast<int>(mask.height);
  bitmap.pixels.assign(total, 0);

  std::uint64_t position = 0;
  std::uint8_t value = 0;
  for (const std::uint32_t run : mask.runs) {
    // Comparing with the remainder instead of adding first avoids overflow. position never passes
    // total, so after 5 of 9 pixels a run of 5 exceeds the 4 left and is refused.
    if (run > total - position) return std::unexpected(std::string("the runs are longer than the mask"));
    if (value != 0) {
      std::fill_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(position), run, std::uint8_t{1});
    }
    position += run;
    value ^= 1;
  }
  if (position < total) {
    return std::unexpected("the runs cover " + std::to_string(position) + " of " + std::to_string(total) + " pixels");
  }
  return bitmap;
}

}  // namespace zeft::trace
