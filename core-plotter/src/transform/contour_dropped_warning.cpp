/*
 * Turns a dropped contour into a warning whose text quotes the contour's id and its count of
 * distinct steps; the id is also passed on its own.
 */
#include "transform/contour_dropped_warning.hpp"

#include <fmt/format.h>

namespace zeft::plotter {

PlotWarning contour_dropped_warning(const DroppedContour& dropped) {
  return PlotWarning{
      PlotWarningCode::CONTOUR_DROPPED,
      fmt::format("\"{}\" collapsed to {} distinct plotter step(s) and was not cut. A contour "
                  "smaller than one step of the machine cannot be cut, and leaving it out "
                  "silently sends an operator hunting for a part that never existed.",
                  dropped.id, dropped.points),
      dropped.id};
}

}  // namespace zeft::plotter
