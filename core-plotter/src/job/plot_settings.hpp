#pragma once
// The settings of one plot job, as the plot dialog sends them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "job/tool_assign.hpp"

namespace zeft::plotter {

// Cut order of the pieces within each tool group.
enum class PlotSort : std::uint8_t {
  nearest,     // greedy nearest neighbour, open pieces may be reversed
  database,    // as drawn
  horizontal,  // by centre X, then Y
  vertical,    // by centre Y, then X
  serpentine,  // rows across the roll in alternating directions
};

// Where a closed contour starts.
enum class PlotStartPoint : std::uint8_t {
  current,  // as drawn
  bottom,   // greatest y
  top,      // least y
  left,     // least x
  right,    // greatest x
};

std::string_view word(PlotSort v);        // "nearest"
std::string_view word(PlotStartPoint v);  // "current"

struct PlotSettings {
  std::uint32_t copies = 1;     // 0 counts as 1
  std::uint32_t multi_cut = 1;  // passes; 0 counts as 1, above 4 is clamped
  PlotSort sort = PlotSort::nearest;
  PlotStartPoint start_point = PlotStartPoint::current;
  bool mirror = false;
  bool axis_swap = false;
  bool cut_by_colour = false;
  std::optional<double> weed_border;  // inches
  std::vector<ToolAssign> tool_map;
  std::array<double, 2> move_offset_in{0, 0};  // [feed offset, across offset]
  std::optional<double> advance_in;
  bool cross_cut = false;
  std::optional<std::uint32_t> condition;
  double overcut_in = 0;
  bool stop_at_end = false;
  std::optional<bool> arcs;  // absent follows the driver
  std::optional<double> segment_in;

  bool operator==(const PlotSettings&) const = default;
};

}  // namespace zeft::plotter
