#pragma once
// A machine's own settings for a test cut: its cutting condition, its overcut
// and whether it takes arcs. Every field may be left out.

#include <cstdint>
#include <optional>

namespace zeft::plotter {

struct MachineJobSettings {
  std::optional<std::uint32_t> condition;  // absent leaves the machine's panel setting
  double overcut_in = 0;
  std::optional<bool> arcs;  // absent follows the driver

  bool operator==(const MachineJobSettings&) const = default;
};

}  // namespace zeft::plotter
