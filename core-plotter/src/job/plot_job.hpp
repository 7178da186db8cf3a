#pragma once
// What the plot dialog asks to cut: contours in inches on one blank, for one
// driver revision, with the job's settings.

#include <cstdint>
#include <string>
#include <vector>

#include "job/blank.hpp"
#include "job/contour.hpp"
#include "job/extents.hpp"
#include "job/plot_settings.hpp"

namespace zeft::plotter {

struct PlotJob {
  std::string driver_id;
  std::uint32_t driver_revision = 0;
  PlotSettings settings;
  Blank blank;
  std::vector<Contour> contours;
  Extents witness;
  double tolerance_in = 0.001;
  bool calibration = false;  // the calibration figure built by the program itself

  bool operator==(const PlotJob&) const = default;
};

}  // namespace zeft::plotter
