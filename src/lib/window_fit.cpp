/*
 * Works out in two steps how a window must change to lie inside a work area: first the size, then
 * the position. The order matters, because the limits of the position depend on the outer size
 * left by the resize. Each step calls the placer only when something has to change, and a refusal
 * becomes a warning record instead of ending the function.
 */
#include "lib/window_fit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib/log.hpp"

namespace zeft {

std::vector<PlacementRecord> fit_window_to_work_area(const WindowGeometry& window, const WorkArea& area,
                                                     WindowPlacer& placer) {
  std::vector<PlacementRecord> records;
  auto record = [&](spdlog::level::level_enum level, std::string text) {
    log::target("zeft_cutter_lib")->log(level, "{}", text);
    records.push_back({level, std::move(text)});
  };

  // Signed 64-bit copies keep the subtractions below from wrapping as the unsigned 32-bit fields
  // would.
  const std::int64_t W = window.outer_width, H = window.outer_height;
  const std::int64_t w = window.inner_width, h = window.inner_height;
  const std::int64_t AW = area.width, AH = area.height;
  const std::int64_t dw = std::max<std::int64_t>(0, W - w);
  const std::int64_t dh = std::max<std::int64_t>(0, H - h);
  // The largest content that still leaves room for the decorations: 775 high with 28 of
  // decorations gives 747. It never drops below 1.
  const std::int64_t mw = std::max<std::int64_t>(1, AW - dw);
  const std::int64_t mh = std::max<std::int64_t>(1, AH - dh);

  std::int64_t outer_w = W, outer_h = H;
  if (w > mw || h > mh) {
    const std::int64_t nw = std::min(w, mw), nh = std::min(h, mh);
    record(spdlog::level::info,
           fmt::format("window is {}x{} inside a {}x{} work area — shrinking to {}x{}", W, H, AW, AH, nw, nh));
    if (auto r = placer.set_inner_size(static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh)); r) {
      outer_w = nw + dw;
      outer_h = nh + dh;
    } else {
      record(spdlog::level::warn, fmt::format("the window could not be resized: {}", r.error()));
    }
  }

  const std::int64_t X = area.x, Y = area.y, x = window.x, y = window.y;
  // When the window is larger than the area the limit would fall before the area's start, so the
  // start wins.
  const std::int64_t x_max = std::max(X + AW - outer_w, X);
  const std::int64_t y_max = std::max(Y + AH - outer_h, Y);
  const std::int64_t nx = x < X ? X : std::min(x, x_max);
  const std::int64_t ny = y < Y ? Y : std::min(y, y_max);
  if (nx != x || ny != y) {
    record(spdlog::level::info,
           fmt::format("window at ({}, {}) {}x{} is outside the work area at ({}, {}) {}x{} — moving it to ({}, {})", x,
                       y, outer_w, outer_h, X, Y, AW, AH, nx, ny));
    if (auto r = placer.set_outer_position(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)); !r) {
      record(spdlog::level::warn, fmt::format("the window could not be moved: {}", r.error()));
    }
  }
  return records;
}

}  // namespace zeft
