/*
 * Gives the sort orders and start points of a job their fixed lower-case words, as views of string
 * literals that stay valid for the whole run.
 */
#include "job/plot_settings.hpp"

namespace zeft::plotter {

std::string_view word(PlotSort v) {
  switch (v) {
    case PlotSort::nearest: return "nearest";
    case PlotSort::database: return "database";
    case PlotSort::horizontal: return "horizontal";
    case PlotSort::vertical: return "vertical";
    case PlotSort::serpentine: return "serpentine";
  }
  // Reached only by a value outside the enumerators; it gets the default's word.
  return "nearest";
}

std::string_view word(PlotStartPoint v) {
  switch (v) {
    case PlotStartPoint::current: return "current";
    case PlotStartPoint::bottom: return "bottom";
    case PlotStartPoint::top: return "top";
    case PlotStartPoint::left: return "left";
    case PlotStartPoint::right: return "right";
  }
  return "current";
}

}  // namespace zeft::plotter
