#pragma once
// Splitting a mask's part pixels into clusters: pixels joined through an edge
// (4-connected); a shared corner does not join two pixels.
#include <cstdint>
#include <vector>

#include "tracer/trace_mask.hpp"

namespace zeft::trace {

// Clusters of this many pixels or fewer are speckles and are not traced.
inline constexpr std::uint32_t speckle_pixels = 15;

struct Clusters {
  // Per pixel (row-major): the cluster it belongs to, or -1 for background.
  // Clusters are numbered from 0 in the row-major order of their first pixel.
  std::vector<std::int32_t> label;
  // Per cluster: its number of pixels.
  std::vector<std::uint32_t> size;
};

Clusters find_clusters(const Bitmap& bitmap);

}  // namespace zeft::trace
