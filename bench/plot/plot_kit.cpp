#include "plot_kit.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace zeft::bench {

namespace {

// splitmix64: a small generator whose sequence is fixed by its seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), 53 bits.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Coordinates are whole millionths of an inch, so the text is exact.
constexpr std::int64_t kScale = 1'000'000;
constexpr double kPitchIn = 3.0;   // grid step, both ways
constexpr double kMarginIn = 1.0;  // from the blank's edges to the first cell
// Sixteen contours across, and more across once a kit would run past 32 rows:
// every coordinate then stays under 100 in, so a larger kit's contours take as
// many characters each as a smaller one's and its text grows with its points.
constexpr std::size_t kMinAcross = 16;
constexpr std::size_t kMaxRows = 32;

std::string inches(std::int64_t micro) {
  // Every coordinate is positive (the grid starts at the margin).
  return fmt::format("{}.{:06d}", micro / kScale, micro % kScale);
}

// The unit circle at 240 steps by repeated rotation: cos and sin of 2π/240.
std::vector<std::array<double, 2>> unit_circle(std::size_t n) {
  constexpr double c = 0.99965732497555726;
  constexpr double s = 0.026176948307873153;
  std::vector<std::array<double, 2>> out;
  out.reserve(n);
  double x = 1, y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({x, y});
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = nx;
    y = ny;
  }
  return out;
}

}  // namespace

PlotKit make_plot_kit(std::size_t contours, std::uint64_t seed) {
  Random random(seed);
  const auto circle = unit_circle(kKitPointsPerContour);
  const std::size_t across = std::max(kMinAcross, (contours + kMaxRows - 1) / kMaxRows);
  const std::size_t rows = (contours + across - 1) / across;

  std::string list;
  list.reserve(contours * kKitPointsPerContour * 24);
  std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
  for (std::size_t c = 0; c < contours; ++c) {
    const double cx = kMarginIn + kPitchIn * (static_cast<double>(c / across) + 0.5);
    const double cy = kMarginIn + kPitchIn * (static_cast<double>(c % across) + 0.5);
    const double radius = 1.05 + 0.2 * random.unit();
    const int lobes = 3 + static_cast<int>(random.next() % 6);
    const double depth = 0.04 + 0.1 * random.unit();
    // A lobed outline: the radius swings with the lobes' own rotation.
    const std::size_t step = static_cast<std::size_t>(lobes);
    const std::size_t phase = static_cast<std::size_t>(random.next() % kKitPointsPerContour);
    if (c > 0) list += ',';
    list += fmt::format(R"({{"id":"c{:04d}","part":"panel-{}","colour":"{}","closed":true,"points":[)", c,
                        c / 8, c % 7 == 3 ? "#e30613" : "#009846");
    for (std::size_t i = 0; i < kKitPointsPerContour; ++i) {
      const auto& lobe = circle[(i * step + phase) % kKitPointsPerContour];
      const double jitter = 0.004 * (random.unit() - 0.5);
      const double r = radius * (1 + depth * lobe[0]) + jitter;
      const auto x = static_cast<std::int64_t>((cx + r * circle[i][0]) * kScale + 0.5);
      const auto y = static_cast<std::int64_t>((cy + r * circle[i][1]) * kScale + 0.5);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      if (i > 0) list += ',';
      list += '[';
      list += inches(x);
      list += ',';
      list += inches(y);
      list += ']';
    }
    list += "]}";
  }

  PlotKit kit;
  kit.contours = contours;
  kit.points = contours * kKitPointsPerContour;
  const double blank_along = 2 * kMarginIn + kPitchIn * static_cast<double>(rows);
  const double blank_across = 2 * kMarginIn + kPitchIn * static_cast<double>(across);
  kit.job_text = fmt::format(
      R"({{"driver_id":"{}","driver_revision":1,"settings":{{"copies":1,"multi_cut":1,"sort":"nearest",)"
      R"("start_point":"current","mirror":false,"axis_swap":false,"cut_by_colour":false,"weed_border":0.25}},)"
      R"("blank":{{"width_in":{},"height_in":{},"at_y_in":0}},"contours":[{}],)"
      R"("witness":{{"width_in":{},"height_in":{}}}}})",
      kKitDriverId, blank_along, blank_across, list, contours == 0 ? "0" : inches(x1 - x0),
      contours == 0 ? "0" : inches(y1 - y0));
  return kit;
}

std::string plot_kit_driver_text() {
  return R"(# The benchmark's cutter: plain HP-GL with room for the largest kit.
schema = 1
id = "bench-plot"
revision = 1
label = "Benchmark HP-GL cutter"
vendor = "Bench"
model = "Wide"
status = "standard"
provenance = { documents = [{ title = "Benchmark description", retrieved = "2026-12-16" }] }
geometry = { plu_per_inch = 1016, feed_axis = "x", flip_across = false, origin = { corner = "lower-left", across_positive = "away" } }
limits = { max_across_in = 100, max_feed_in = 2000 }
language = { dialect = "hpgl" }
commands = { initialise = ["IN;"], move_up = "PU{x},{y};", move_down = "PD{x},{y};", terminate = ["PU;"] }
capabilities = { tools = 1, arcs = false, cross_cut = false }
end_of_job = { owner = "host", steps = [{ step = "lift_tool" }] }
transport = [{ kind = "tcp_raw", port = 9100 }]
)";
}

}  // namespace zeft::bench
