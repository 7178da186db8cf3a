#pragma once
// The start-up placement of the main window: a window larger than its
// monitor's work area is shrunk into it, and one that lies partly outside is
// moved inside. Sizes and positions are physical pixels; the outer frame
// includes the decorations, the inner size is the content area.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <spdlog/common.h>

namespace zeft {

struct WindowGeometry {
  std::int32_t x = 0, y = 0;                  // outer position
  std::uint32_t outer_width = 0, outer_height = 0;
  std::uint32_t inner_width = 0, inner_height = 0;
};

struct WorkArea {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

// What the placement asks of the window; each may be refused with a text.
class WindowPlacer {
 public:
  virtual ~WindowPlacer() = default;
  virtual std::expected<void, std::string> set_inner_size(std::uint32_t width, std::uint32_t height) = 0;
  virtual std::expected<void, std::string> set_outer_position(std::int32_t x, std::int32_t y) = 0;
};

struct PlacementRecord {
  spdlog::level::level_enum level;
  std::string text;
  bool operator==(const PlacementRecord&) const = default;
};

// Shrinks and moves the window as needed and answers the log records it made
// (they are also written to the log under the target `zeft_cutter_lib`).
std::vector<PlacementRecord> fit_window_to_work_area(const WindowGeometry& window, const WorkArea& area,
                                                     WindowPlacer& placer);

}  // namespace zeft
