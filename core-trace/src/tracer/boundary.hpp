#pragma once
// Walking the outlines of clusters along the pixel edges.
//
// Vertices are pixel corners: pixel (x, y) spans x to x + 1 and y to y + 1,
// with y growing downwards. Around a 4-connected cluster the background counts
// 8-connected: where two part pixels meet only at a corner, the walk turns
// away from the other pixel, so a gap that reaches the outside through a
// corner is part of the outside and not a hole.
#include <cstdint>
#include <vector>

#include "tracer/clusters.hpp"
#include "tracer/trace_mask.hpp"

namespace zeft::trace {

struct Vertex {
  int x = 0;
  int y = 0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// One closed walk, one vertex per unit step; the last vertex steps back to
// the first. The part is always on the right of the walk as seen on screen:
// outer boundaries run clockwise, holes anticlockwise.
using Loop = std::vector<Vertex>;

// A kept cluster: its outer boundary first, then its holes in the row-major
// order of their first pixel.
struct ClusterOutline {
  std::int32_t cluster = 0;
  std::vector<Loop> loops;
};

// Holes enclosing this many pixels or fewer are filled (a dust spot on the
// part is not cut as a tiny hole).
inline constexpr std::int64_t filled_hole_pixels = 15;

// The outlines of every cluster larger than a speckle, in cluster order.
std::vector<ClusterOutline> trace_outlines(const Bitmap& bitmap, const Clusters& clusters);

// The area a loop encloses, in pixels (positive for outer boundaries,
// negative for holes).
std::int64_t enclosed_area(const Loop& loop);

}  // namespace zeft::trace
