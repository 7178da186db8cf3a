#pragma once
// The warning for a contour that rounding collapsed below one plotter step.

#include "driver/plot_error.hpp"
#include "transform/transform_job.hpp"

namespace zeft::plotter {

// ZEFT_PLOT_CONTOUR_DROPPED with the contour id as subject.
PlotWarning contour_dropped_warning(const DroppedContour& dropped);

}  // namespace zeft::plotter
