#pragma once
// The cuts a stream must contain, rebuilt from the job independently of the
// emitter: every piece once per pass, closed and overcut, the weed border, and
// the panel pieces when the job is cut in panels.

#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "job/plot_job.hpp"
#include "transform/plot_piece.hpp"

namespace zeft::plotter {

struct ReferenceContour {
  std::string id;  // the contour id, or "weed-border"
  std::vector<PlotterPoint> points;

  bool operator==(const ReferenceContour&) const = default;
};

// Passes as the compiler counts them: 0 is 1, above 4 is 4.
std::uint32_t reference_passes(const PlotSettings& settings);

// From the transform's pieces, in their order.
std::vector<ReferenceContour> reference_contours(const std::vector<PlotPiece>& pieces,
                                                 const PlotJob& job, const Driver& driver);

}  // namespace zeft::plotter
