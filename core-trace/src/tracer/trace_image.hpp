#pragma once
// Tracing a mask into closed contours: the work behind the trace_image command.
//
//   TraceMask mask{runs, width, height};
//   auto contours = trace_image(mask);   // or the text naming what is wrong with the mask
//
// Each cluster of more than 15 part pixels (4-connected) gives one entry: its
// outer boundary and its holes of more than 15 pixels as closed curves, in
// mask pixels. Entries come in the row-major order of each cluster's first pixel.
#include <expected>
#include <string>
#include <vector>

#include "tracer/trace_mask.hpp"

namespace zeft::trace {

// One traced cluster: SVG path data written relative to (x, y), which is the
// first point of its first path, in mask pixels.
struct TracedContour {
  std::string d;
  double x = 0;
  double y = 0;
};

std::expected<std::vector<TracedContour>, std::string> trace_image(const TraceMask& mask);

}  // namespace zeft::trace
