/*
 * Builds the errors for points and jobs that do not fit the machine. Single points are tested in
 * whole plotter units against zero and the parser's limit; the extremes gathered in PlotBounds are
 * divided back into inches and compared with the dimensions of the machine and the film.
 * Non-finite positions have an error of their own, which must be raised before rounding, since
 * rounding turns them into ordinary integers.
 */
#include "transform/range_refusals.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

// The fields start at 0, so bounds must be seeded with a first point; otherwise a job from 100 to
// 300 would report a least value of 0.
void PlotBounds::include(PlotterPoint p) {
  min_x = std::min(min_x, p.x);
  min_y = std::min(min_y, p.y);
  max_x = std::max(max_x, p.x);
  max_y = std::max(max_y, p.y);
}

std::optional<PlotError> point_range_refusal(std::string_view piece_id, PlotterPoint p,
                                             const Driver& driver) {
  // Comes before the limit: a point such as (-5, 99999999) is reported as negative even where it
  // also exceeds the parser's maximum.
  if (p.x < 0 || p.y < 0) {
    return plot_error_with_subject(
        PlotErrorKind::NEGATIVE_COORDINATE,
        fmt::format("\"{}\" reaches ({}, {}) in plotter units, which is off the machine's own "
                    "origin. Check the driver's origin corner and the Move X/Y offset.",
                    piece_id, p.x, p.y),
        std::string(piece_id));
  }
  const auto& limit = driver.limits.max_coordinate_plu;
  // A coordinate equal to the limit is accepted.
  if (limit && (p.x > *limit || p.y > *limit)) {
    return plot_error_with_subject(
        PlotErrorKind::COORDINATE_RANGE,
        fmt::format("\"{}\" reaches ({}, {}) plotter units and this machine's parser holds {}",
                    piece_id, p.x, p.y, *limit),
        std::string(piece_id));
  }
  return std::nullopt;
}

double reach_across_in(const PlotBounds& bounds, const Driver& driver) {
  const double p = static_cast<double>(driver.geometry.plu_per_inch);
  // Across is the axis the film does not move along, so feed along X reads max_y. The minima play
  // no part in the reach.
  const std::int64_t across = driver.geometry.feed_axis == FeedAxis::x ? bounds.max_y : bounds.max_x;
  return static_cast<double>(across) / p;
}

double reach_along_in(const PlotBounds& bounds, const Driver& driver) {
  const double p = static_cast<double>(driver.geometry.plu_per_inch);
  const std::int64_t along = driver.geometry.feed_axis == FeedAxis::x ? bounds.max_x : bounds.max_y;
  return static_cast<double>(along) / p;
}

std::optional<PlotError> reach_refusal(const PlotBounds& bounds, const Blank& blank,
                                       const Driver& driver) {
  const double across = reach_across_in(bounds, driver);
  const double along = reach_along_in(bounds, driver);
  // Strict comparisons: a value that is not a number never refuses.
  if (across > driver.limits.max_across_in) {
    return plot_error_with_subject(
        PlotErrorKind::OVER_MACHINE_WIDTH,
        fmt::format("the job reaches {:.2f} in across and the {} cuts {:.2f} in", across,
                    driver.label, driver.limits.max_across_in),
        driver.id);
  }
  // The slack absorbs floating-point error from the division to inches, so a job exactly as wide
  // as the film passes.
  if (across > blank.height_in + 1e-9) {
    return plot_error_with_subject(
        PlotErrorKind::OVER_BLANK_WIDTH,
        fmt::format("the job reaches {:.2f} in across and the blank says the film loaded is "
                    "{:.2f} in wide. Past the edge of the film the blade cuts the strip, not the "
                    "job.",
                    across, blank.height_in),
        driver.id);
  }
  if (along > driver.limits.max_feed_in) {
    return plot_error_with_subject(
        PlotErrorKind::OVER_MACHINE_LENGTH,
        fmt::format("the job runs {:.1f} in along the roll and the {} takes {:.1f} in", along,
                    driver.label, driver.limits.max_feed_in),
        driver.id);
  }
  return std::nullopt;
}

namespace {

std::string coordinate_text(double v) {
  // round_plu would turn NaN into 0 and an infinity into a 64-bit limit, hiding the cause from the
  // reader of the message.
  if (std::isfinite(v)) return fmt::format("{}", round_plu(v));
  return fmt::format("{}", v);  // "nan", "inf", "-inf"
}

}  // namespace

PlotError non_finite_refusal(std::string_view contour_id, double x, double y) {
  return plot_error_with_subject(
      PlotErrorKind::COORDINATE_RANGE,
      fmt::format("\"{}\" reaches ({}, {}) plotter units, which is no position on any machine. "
                  "Check the contour's points, the blank and the Move X/Y offset.",
                  contour_id, coordinate_text(x), coordinate_text(y)),
      std::string(contour_id));
}

}  // namespace zeft::plotter
