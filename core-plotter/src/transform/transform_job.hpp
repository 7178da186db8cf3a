#pragma once
// The first geometric stage of the compiler: the job's contours, in inches of the
// drawing, become pieces in whole plotter units on the machine's own axes, one
// per copy and contour.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "job/plot_job.hpp"
#include "transform/plot_piece.hpp"

namespace zeft::plotter {

// A contour that rounding left with fewer than two distinct plotter steps.
struct DroppedContour {
  std::string id;
  std::size_t points = 0;  // 0 or 1

  bool operator==(const DroppedContour&) const = default;
};

struct TransformedJob {
  std::vector<PlotPiece> pieces;  // copy-major: copy 0 in contour order, then copy 1, ...
  std::vector<DroppedContour> dropped;
  double copy_stride_in = 0;
};

// No job may lay out more points than this in all its copies together. Machine
// limits stop long jobs first; this bound holds where a driver sets none.
inline constexpr std::uint64_t kMaxLaidOutPoints = 5'000'000;

// Refuses an upper origin corner (UNSUPPORTED_ORIGIN) and a point whose plotter
// coordinates are not finite (COORDINATE_RANGE). With more than one copy it also
// works out, before laying the copies out, whether the compiler's range checks
// would refuse the job, and returns that refusal exactly; a job that would pass
// them but lay out more than kMaxLaidOutPoints points is refused as well.
std::expected<TransformedJob, PlotError> transform_job(const PlotJob& job, const Driver& driver);

}  // namespace zeft::plotter
