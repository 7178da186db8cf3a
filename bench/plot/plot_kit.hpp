#pragma once
// Cutting kits for the plot benchmark: closed contours of 240 points laid out
// in a grid on one blank, as a vehicle wrap sends them, and the driver they are
// cut with. Everything is made from a seed with plain arithmetic (no library
// maths), so one seed gives the same text on every machine.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zeft::bench {

struct PlotKit {
  std::string job_text;  // the PlotJob as the plot dialog sends it (compact JSON)
  std::size_t contours = 0;
  std::size_t points = 0;
};

inline constexpr std::size_t kKitPointsPerContour = 240;
inline constexpr std::uint64_t kKitSeed = 36;

// `contours` closed contours of kKitPointsPerContour points each.
PlotKit make_plot_kit(std::size_t contours, std::uint64_t seed = kKitSeed);

// The id of the driver the kits name, and its description: plain HP-GL at 1016
// plotter units per inch with machine limits far beyond the largest kit.
inline constexpr const char* kKitDriverId = "bench-plot";
std::string plot_kit_driver_text();

}  // namespace zeft::bench
