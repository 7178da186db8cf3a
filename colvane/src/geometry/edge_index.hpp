#pragma once
// An index of a polygon's edges for many queries against one outline (the pole
// search asks for millions of cells). Both queries give exactly the answers of
// the plain pass over every edge, bit for bit; they only skip edges that
// provably cannot change the answer:
//   - min_squared_distance: the smallest squared distance from a point to an
//     edge (the same float expression per edge as the plain pass), searched
//     ring by ring on a uniform grid of cells and stopped once every edge not
//     yet measured lies farther than the best found (with a margin far above
//     the rounding of the per-edge expression);
//   - contains: point_in_polygon, counting only the edges of the point's
//     horizontal band that reach right of it; the bands are widened by more
//     than the tolerance of the vertex-on-ray rules.
// The index refers to the polygon's points: it must not outlive them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/primitives.hpp"

namespace colvane {

struct SimplePolygon;

class EdgeIndex {
 public:
  explicit EdgeIndex(const SimplePolygon& shape);

  // min over every edge e of squared_distance(p, closest_point(e, p)),
  // +infinity for no edge. Not thread-safe (it keeps a visit mark per edge).
  // With `stop_at`, the search may end as soon as the smallest value found is
  // at most stop_at; it then sets *stopped and answers that value, an upper
  // bound of the minimum.
  float min_squared_distance(Point p, float stop_at = -1.0f, bool* stopped = nullptr) const;
  // point_in_polygon(shape, p).
  bool contains(Point p) const;

 private:
  struct Band {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  std::size_t cell_of(double v, double origin, double size, std::size_t count) const noexcept;

  const SimplePolygon& shape_;
  std::vector<Edge> edges_;
  // margins, in the outline's units (see the .cpp)
  double slack_ = 0.0;
  double band_margin_ = 0.0;
  // distance grid: cells of cw x ch from (gx0, gy0), nx by ny, edges listed per cell
  double gx0_ = 0.0, gy0_ = 0.0, cw_ = 1.0, ch_ = 1.0;
  std::size_t nx_ = 1, ny_ = 1;
  std::vector<std::uint32_t> cell_start_;
  std::vector<std::uint32_t> cell_edges_;
  mutable std::vector<std::uint32_t> mark_;
  mutable std::uint32_t query_ = 0;
  // bands of height bh from by0; the edges of each band sorted by x_max, largest first
  double by0_ = 0.0, bh_ = 1.0;
  std::size_t nb_ = 1;
  std::vector<Band> bands_;
  std::vector<std::uint32_t> band_edges_;
  std::vector<float> band_x_max_;
};

}  // namespace colvane
