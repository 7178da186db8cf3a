#include "geometry/pole.hpp"

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "geometry/edge_index.hpp"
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

// Evaluates a cell, or gives nothing for a cell that can never matter: one
// whose value (plus its half diagonal, when it may be divided) cannot exceed
// `threshold`, the best radius when it is evaluated. The best radius only
// grows, so such a cell would neither become the best nor be divided when
// its turn came; leaving it out changes nothing else. The upper bound of the
// value is the distance to the nearest edge found so far, which the index
// stops looking for as soon as it decides the cell.
std::optional<Cell> evaluate(const EdgeIndex& index, std::span<const Circle> poles, const Rect& rect, unsigned level,
                             float threshold) {
  const Point c = rect.centroid();
  const float w = rect.width();
  const float h = rect.height();
  const float half_diagonal = 0.5f * std::sqrt(w * w + h * h);
  const auto dead = [&](float upper) { return level == 0 ? upper <= threshold : upper + half_diagonal <= threshold; };
  const float reach = level == 0 ? threshold : threshold - half_diagonal;
  bool stopped = false;
  float d2 = index.min_squared_distance(c, reach > 0.0f ? reach * reach : -1.0f, &stopped);
  if (stopped) {
    // value <= the distance bound whether c is inside (value = d) or not (value = -d <= 0 <= threshold)
    if (dead(std::min(std::numeric_limits<float>::max(), std::sqrt(d2)))) return std::nullopt;
    d2 = index.min_squared_distance(c);
  }
  bool inside = index.contains(c);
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
  float d = std::min(std::numeric_limits<float>::max(), std::sqrt(d2));
  for (const Circle& pole : poles) {
    d = std::min(d, std::fabs(std::sqrt(squared_distance(c, pole.center)) - pole.radius));
  }
  return Cell{rect, c, inside ? d : -d, half_diagonal, level};
}

}  // namespace

std::expected<Circle, std::string> pole_of_inaccessibility(const SimplePolygon& shape, std::span<const Circle> poles,
                                                           const WorkLimit* limit) {
  const EdgeIndex index(shape);
  WorkPoll poll(limit, 256);
  std::deque<Cell> queue;  // first in, first out
  std::optional<Circle> best;
  const auto threshold = [&] { return best ? best->radius : 0.0f; };
  if (auto root = evaluate(index, poles, square_around(shape.bbox), pole_search_levels, threshold())) {
    queue.push_back(*root);
  }
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    if (cell.value > threshold()) best = Circle::from_valid(cell.center, cell.value);
    if (cell.value + cell.half_diagonal > threshold() && cell.level > 0) {
      poll.tick();
      for (const Rect& q : quadrants(cell.rect)) {
        if (auto child = evaluate(index, poles, q, cell.level - 1, threshold())) queue.push_back(*child);
      }
    }
  }
  if (!best) {
    return std::unexpected(fmt::format("no pole found with {} levels of recursion. Please check the input shape: {}",
                                       pole_search_levels, debug_text(shape.points)));
  }
  return *best;
}

}  // namespace colvane
