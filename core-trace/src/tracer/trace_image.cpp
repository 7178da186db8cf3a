/*
 * Chains the tracing steps: the mask becomes a bitmap, its clusters are outlined, and each
 * outline's loops are fitted and written as one path text. An error from laying out the mask is
 * passed on unchanged.
 */
#include "tracer/trace_image.hpp"

#include "tracer/boundary.hpp"
#include "tracer/clusters.hpp"
#include "tracer/curves.hpp"
#include "tracer/path_data.hpp"

namespace zeft::trace {

std::expected<std::vector<TracedContour>, std::string> trace_image(const TraceMask& mask) {
  auto bitmap = lay_mask(mask);
  if (!bitmap) return std::unexpected(bitmap.error());
  const Clusters clusters = find_clusters(*bitmap);
  const std::vector<ClusterOutline> outlines = trace_outlines(*bitmap, clusters);

  std::vector<TracedContour> out;
  out.reserve(outlines.size());
  const CurveSettings settings;
  std::vector<Curve> curves;
  for (const ClusterOutline& outline : outlines) {
    curves.clear();
    for (const Loop& loop : outline.loops) curves.push_back(fit_loop(loop, settings));
    PathData path = write_path_data(curves);
    // The text is empty only when the outline has no loops.
    if (path.d.empty()) continue;
    out.push_back({std::move(path.d), path.x, path.y});
  }
  return out;
}

}  // namespace zeft::trace
