#pragma once
// SimplePolygon: the engine's only shape. Validated once when built (at least
// 3 points, no duplicates, no intersecting edges, non-zero area), always
// counter-clockwise, and carrying the values the collision tests read again
// and again: bounding box, area, diameter and the pole of inaccessibility.
//
// A polygon is immutable once built and shared as
// std::shared_ptr<const SimplePolygon> (atomic counts, shared between
// threads). The one exception is transform_shape_into, which rewrites a
// private copy in place.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "entities/work_limit.hpp"
#include "geometry/primitives.hpp"
#include "geometry/sp_surrogate.hpp"
#include "geometry/transformation.hpp"

namespace colvane {

struct SimplePolygon {
  std::vector<Point> points;  // counter-clockwise; edge i runs from point i to point i + 1 (mod n)
  std::optional<SPSurrogate> surrogate;  // absent on a freshly built polygon
  Rect bbox;
  float area = 0.0f;      // positive
  float diameter = 0.0f;  // largest distance between two hull points
  Circle pole;            // pole of inaccessibility; unset while pole_pending
  // The pole has not been searched yet: read it through pole_of(). Only
  // polygon_from_rect_pole_on_demand makes such a polygon; the search is
  // left for the rare reader because a long thin rectangle's pole is costly
  // to find and is seldom asked for.
  bool pole_pending = false;

  // Validates and derives (checks in this order, the first failing decides):
  //   "Simple polygon must have at least 3 points: {}"
  //   "Simple polygon has non-finite coordinates: {}"
  //   "Simple polygon should not contain duplicate points: {}"
  //   "Simple polygon contains intersecting edges {} and {}: {}" (first pair i < j)
  //   "Simple polygon has no area: {}"
  // then the pole search's own refusal.
  // With a limit, the long steps poll it (WorkLimit::check throws).
  static std::expected<SimplePolygon, std::string> create(std::vector<Point> points, const WorkLimit* limit = nullptr);

  std::size_t n_points() const noexcept { return points.size(); }
  // Edge i without bounds check (i < n_points()).
  Edge edge(std::size_t i) const noexcept {
    const std::size_t j = i + 1 == points.size() ? 0 : i + 1;
    return Edge{points[i], points[j]};
  }
};

using SharedPolygon = std::shared_ptr<const SimplePolygon>;

// Drops a closing repeat of the first point and near-consecutive duplicates,
// refuses "Simple polygon has non-consecutive duplicate vertices", then create().
std::expected<SimplePolygon, std::string> polygon_from_points(std::vector<Point> points,
                                                           const WorkLimit* limit = nullptr);
// The rectangle's corners counter-clockwise from (x_min, y_min).
SimplePolygon polygon_from_rect(const Rect& r);
// The same polygon with its pole pending: pole_of() searches it, on the same
// points by the same search, whenever it is read.
SimplePolygon polygon_from_rect_pole_on_demand(const Rect& r);
// The pole of inaccessibility: the stored one, or a pending one searched now
// (the very value create() would have stored).
Circle pole_of(const SimplePolygon& shape);
// Area-weighted centroid.
Point polygon_centroid(const SimplePolygon& shape);
// Edge i; an index beyond the outline is a BrokenInvariant.
Edge polygon_edge(const SimplePolygon& shape, std::size_t i);
// Ray casting towards +x, with the vertex rules that count a vertex on the ray
// only for the edge coming from below.
bool point_in_polygon(const SimplePolygon& shape, Point p);
// Whether one outline lies in the other (judged by the inner one's pole
// centre when one box surrounds the other); negated for an exterior hazard.
bool entire_hazard_collision(const SimplePolygon& a, const SimplePolygon& b, bool exterior);
// Signed area of a point list, ½ Σ (x_i − x_{i+1})(y_i + y_{i+1}).
float signed_area(std::span<const Point> points) noexcept;
// The smallest box around the points (a BrokenInvariant if it is flat).
Rect points_bbox(std::span<const Point> points);

// A new polygon: points, pole and surrogate poles and piers transformed; bbox
// recomputed; area, diameter, radii, hull data and configuration copied. A
// pending pole stays pending only under the identity when every point keeps
// its bits (then the search on the new points gives the same circle);
// otherwise it is searched on the source and transformed.
SimplePolygon transformed_clone(const SimplePolygon& shape, const Transformation& t);
// Rewrites `dest` (built earlier as a copy of the same shape) under `t`
// without allocating (a pending pole of the source is searched). A
// destination with a surrogate needs a source with one ("surrogate not
// generated").
void transform_shape_into(SimplePolygon& dest, const SimplePolygon& src, const Transformation& t);

}  // namespace colvane
