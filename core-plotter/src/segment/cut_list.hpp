#pragma once
// The cut list: every ordered piece as the blade will follow it (closing point,
// overcut), cut into panels along the feed axis when the job asks for panels,
// and then regrouped so that everything in one panel is cut before the next.

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/driver.hpp"
#include "job/plot_job.hpp"
#include "transform/plotter_point.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

struct CutEntry {
  std::int64_t panel = 0;  // 0 when the job is not cut in panels
  std::size_t group = 0;   // index of the tool group the piece came from
  std::vector<PlotterPoint> points;

  bool operator==(const CutEntry&) const = default;
};

// Panel length in plotter units: only when `segment_in` is given, finite and at
// least one inch; `segment_in` x plu_per_inch rounded, at least 1.
std::optional<std::int64_t> panel_length(const PlotSettings& settings, std::uint32_t plu_per_inch);

// The run-on past a panel boundary: 1 mm in plotter units, unrounded.
double panel_walk(std::uint32_t plu_per_inch);

struct CutListOptions {
  Axis feed = 0;
  std::optional<std::int64_t> panel_length;
  double walk = 0;
  double overcut = 0;  // plotter units
};

CutListOptions cut_list_options(const PlotJob& job, const Driver& driver);

// The least feed-axis coordinate of every point of every piece (0 without points):
// where panel 0 begins.
std::int64_t least_feed(const std::vector<ToolGroup>& groups, Axis feed);

// An upper bound on the points that panel boundaries add to the cut list: for
// every edge of every cut path (closing edge and overcut included), the number of
// boundaries between the panels of its two ends, summed with saturation. 0 when
// the job is not cut in panels. Lets the compiler refuse a job whose panels
// would not fit in memory before building them.
std::uint64_t panel_boundary_points(const std::vector<ToolGroup>& groups, const CutListOptions& options);

// From the tool groups in cut order.
std::vector<CutEntry> build_cut_list(const std::vector<ToolGroup>& groups,
                                     const CutListOptions& options);

}  // namespace zeft::plotter
