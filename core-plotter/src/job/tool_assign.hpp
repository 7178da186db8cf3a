#pragma once
// One colour-to-tool assignment of a job (cutting by colour).

#include <cstdint>
#include <string>

namespace zeft::plotter {

struct ToolAssign {
  std::string colour;
  std::uint32_t tool = 0;  // 0 counts as tool 1

  bool operator==(const ToolAssign&) const = default;
};

}  // namespace zeft::plotter
