#pragma once
// What the compiler answers: the stream (or only its length), its SHA-256, the
// cut order, the warnings, the figures and the calibration gate.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/plot_error.hpp"

namespace zeft::plotter {

struct PlotStats {
  std::uint64_t contours = 0;  // pieces of every tool group, weed border included
  std::uint64_t points = 0;    // their points as the transform made them
  double feed_in = 0;
  double across_in = 0;
  double blade_travel_in = 0;
  double penup_travel_in = 0;
  std::uint64_t tool_changes = 0;
  double penup_feed_in = 0;
  double max_back_feed_in = 0;
  double lead_in_in = 0;
  double copy_stride_in = 0;
  std::array<std::int64_t, 4> bounds_plu{0, 0, 0, 0};  // least X, least Y, greatest X, greatest Y
  bool operator==(const PlotStats&) const = default;
};

struct OrderEntry {
  std::string id;
  std::uint32_t copy = 0;
  bool reversed = false;
  bool operator==(const OrderEntry&) const = default;
};

struct CompiledJob {
  std::optional<std::string> bytes;  // only when the bytes were asked to be kept
  std::uint64_t bytes_len = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits over exactly the stream
  PlotStats stats;
  std::vector<OrderEntry> order;
  std::vector<PlotWarning> warnings;
  std::optional<std::string> gate_reason;
};

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace zeft::plotter
