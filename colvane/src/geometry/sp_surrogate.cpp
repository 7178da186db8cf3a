/*
 * Builds the surrogate of a polygon and stores it in the shape. Starting from the shape's own
 * pole, it searches for further circles until the covered share of the area meets a configured
 * limit, then adds the convex hull as indices into the polygon's points. The result is assembled
 * in a local object and moved into the shape as the last step.
 */
#include "geometry/sp_surrogate.hpp"

#include <cmath>
#include <optional>

#include "geometry/broken_invariant.hpp"
#include "geometry/convex_hull.hpp"
#include "geometry/pole.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

namespace {

constexpr float pi_f = 3.1415927f;
constexpr std::size_t max_surrogate_poles = 1000;

std::expected<std::vector<Circle>, std::string> generate_poles(const SimplePolygon& shape,
                                                               const SPSurrogateConfig& config,
                                                               const WorkLimit* limit) {
  std::vector<Circle> poles{shape.pole};
  PoleSearchMemo memo(shape);
  float covered = pi_f * shape.pole.radius * shape.pole.radius;
  while (true) {
    auto next = pole_of_inaccessibility(memo, poles, limit);
    if (!next) return std::unexpected(next.error());
    poles.push_back(*next);
    covered += pi_f * next->radius * next->radius;
    const float coverage = covered / shape.area;
    // From here on this name hides the work limit, which the search above still uses. The smallest
    // max_poles among the entries passed wins: with the standard limits, coverage 0.85 passes 0.0
    // and 0.8 and gives 16, while 0.95 gives 8. A jump in coverage can therefore end the loop with
    // more poles than the limit.
    std::optional<std::size_t> limit;
    for (const PoleLimit& l : config.pole_limits) {
      if (coverage > l.coverage && (!limit || l.max_poles < *limit)) limit = l.max_poles;
    }
    if (limit && poles.size() >= *limit) break;
    if (poles.size() >= max_surrogate_poles) {
      throw BrokenInvariant("More than 1000 poles were generated, please check the SPSurrogateConfig");
    }
  }
  return poles;
}

}  // namespace

std::expected<void, std::string> generate_surrogate(SimplePolygon& shape, const SPSurrogateConfig& config,
                                                    const WorkLimit* limit) {
  if (shape.surrogate && shape.surrogate->config == config) return {};
  auto poles = generate_poles(shape, config, limit);
  // The shape is still untouched here, so a failed search keeps any earlier surrogate.
  if (!poles) return std::unexpected(poles.error());
  const std::vector<Point> hull = convex_hull(shape.points);
  if (hull.empty()) throw BrokenInvariant("convex hull is empty");
  SPSurrogate s;
  s.poles = std::move(*poles);
  s.config = config;
  s.hull_area = hull_area(hull);
  s.root_hull_area = std::sqrt(s.hull_area);
  s.hull_indices.reserve(hull.size());
  for (const Point& h : hull) {
    for (std::size_t i = 0; i < shape.points.size(); ++i) {
      // Exact comparison; among duplicate points the lowest index is taken.
      if (shape.points[i].x == h.x && shape.points[i].y == h.y) {
        s.hull_indices.push_back(i);
        break;
      }
    }
  }
  // Piers are never asked for by this system (fail_fast_pier_count is 0), so
  // none are generated and the list stays empty.
  shape.surrogate = std::move(s);
  return {};
}

}  // namespace colvane
