#pragma once
// The refusals of the range checks, built in one place so that the check over laid
// out pieces and the arithmetic check over many copies give identical errors.

#include <cstdint>
#include <optional>
#include <string_view>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "job/blank.hpp"
#include "transform/plotter_point.hpp"

namespace zeft::plotter {

// Least and greatest X and Y over a set of plotter points.
struct PlotBounds {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;

  void include(PlotterPoint p);
  bool operator==(const PlotBounds&) const = default;
};

// A point behind the machine's origin (NEGATIVE_COORDINATE) or past the parser's
// largest coordinate (COORDINATE_RANGE), tested in that order; nothing when the
// point is in range. `piece_id` is the subject.
std::optional<PlotError> point_range_refusal(std::string_view piece_id, PlotterPoint p,
                                             const Driver& driver);

// The reach of the job from the origin against the machine's width, the loaded
// film's width and the machine's length, in that order.
std::optional<PlotError> reach_refusal(const PlotBounds& bounds, const Blank& blank,
                                       const Driver& driver);

// Distances from the origin in inches: the greatest across-axis and feed-axis
// coordinates divided by plu_per_inch.
double reach_across_in(const PlotBounds& bounds, const Driver& driver);
double reach_along_in(const PlotBounds& bounds, const Driver& driver);

// A contour point whose plotter coordinates are not finite numbers (a NaN or an
// infinity in the drawing, the blank or the offset). Rounding it would silently
// send the blade to the machine's origin. The coordinates are the unrounded
// plotter values.
PlotError non_finite_refusal(std::string_view contour_id, double x, double y);

}  // namespace zeft::plotter
