#include "geometry/pole.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "geometry/float_text.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

namespace {

struct Cell {
  Rect rect;
  Point center;
  float value;  // distance to the nearest edge or pole; negative outside
  float half_diagonal;
  unsigned level;
};

Cell evaluate(const SimplePolygon& shape, std::span<const Circle> poles, const Rect& rect, unsigned level) {
  const Point c = rect.centroid();
  bool inside = point_in_polygon(shape, c);
  if (inside) {
    for (const Circle& pole : poles) {
      if (pole.radius * pole.radius >= squared_distance(c, pole.center)) {
        inside = false;
        break;
      }
    }
  }
  // sqrt is monotonic and correctly rounded, so the root of the smallest
  // squared distance is the smallest distance.
  float d2 = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    d2 = std::min(d2, squared_distance(c, closest_point(shape.edge(i), c)));
  }
  float d = std::min(std::numeric_limits<float>::max(), std::sqrt(d2));
  for (const Circle& pole : poles) {
    d = std::min(d, std::fabs(std::sqrt(squared_distance(c, pole.center)) - pole.radius));
  }
  const float w = rect.width();
  const float h = rect.height();
  return Cell{rect, c, inside ? d : -d, 0.5f * std::sqrt(w * w + h * h), level};
}

}  // namespace

std::expected<Circle, std::string> pole_of_inaccessibility(const SimplePolygon& shape, std::span<const Circle> poles) {
  std::vector<Cell> queue;  // first in, first out: `head` is the front
  std::size_t head = 0;
  queue.push_back(evaluate(shape, poles, square_around(shape.bbox), pole_search_levels));
  std::optional<Circle> best;
  while (head < queue.size()) {
    const Cell cell = queue[head++];
    if (cell.value > (best ? best->radius : 0.0f)) best = Circle::from_valid(cell.center, cell.value);
    if (cell.value + cell.half_diagonal > (best ? best->radius : 0.0f) && cell.level > 0) {
      for (const Rect& q : quadrants(cell.rect)) queue.push_back(evaluate(shape, poles, q, cell.level - 1));
    }
    // Reclaim the consumed front now and then, so the queue does not grow
    // with every cell ever visited.
    if (head > 4096 && head * 2 > queue.size()) {
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
  }
  if (!best) {
    return std::unexpected(fmt::format("no pole found with {} levels of recursion. Please check the input shape: {}",
                                       pole_search_levels, debug_text(shape.points)));
  }
  return *best;
}

}  // namespace colvane
