#pragma once
// What the node-level queries need of a query shape (an edge or a circle):
// which quadrants it touches and whether it meets a Partial record.
#include <array>

#include "collision_detection/qt_hazard.hpp"

namespace colvane {

// One flag per quadrant (upper right, upper left, lower left, lower right).
std::array<bool, 4> edge_quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& quadrant_rects);
inline std::array<bool, 4> circle_quadrants(const Circle& c, const std::array<Rect, 4>& quadrant_rects);
// An edge against a Partial record: a proper crossing with one of its edges.
bool partial_edge_collides(const QTHazard& record, const Edge& e);
// A circle against a Partial record: one of its edges within the radius.
inline bool circle_partial_collides(const QTHazard& record, const Circle& c);

// The circle tests are inline: the collecting queries call them at every
// node and record they visit.
namespace detail {

// The gap to the box along each axis (0 inside its span). Written as plain
// comparisons: the gap is positive on at most one side, and a zero gap of
// either sign squares to the same +0.
inline float squared_distance_to_rect(Point p, const Rect& r) noexcept {
  const float below_x = r.x_min - p.x;
  const float above_x = p.x - r.x_max;
  const float below_y = r.y_min - p.y;
  const float above_y = p.y - r.y_max;
  const float dx = below_x > 0.0f ? below_x : (above_x > 0.0f ? above_x : 0.0f);
  const float dy = below_y > 0.0f ? below_y : (above_y > 0.0f ? above_y : 0.0f);
  return dx * dx + dy * dy;
}

}  // namespace detail

inline std::array<bool, 4> circle_quadrants(const Circle& c, const std::array<Rect, 4>& q) {
  const float r2 = c.radius * c.radius;
  using detail::squared_distance_to_rect;
  return {squared_distance_to_rect(c.center, q[0]) <= r2, squared_distance_to_rect(c.center, q[1]) <= r2,
          squared_distance_to_rect(c.center, q[2]) <= r2, squared_distance_to_rect(c.center, q[3]) <= r2};
}

inline bool circle_partial_collides(const QTHazard& record, const Circle& c) {
  const float r2 = c.radius * c.radius;
  if (detail::squared_distance_to_rect(c.center, record.bbox) > r2) return false;
  for (const Edge& stored : record.edges) {
    if (squared_distance(c.center, closest_point(stored, c.center)) <= r2) return true;
  }
  return false;
}

template <class T>
struct QTQueryTraits;

template <>
struct QTQueryTraits<Edge> {
  static std::array<bool, 4> quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& q) {
    return edge_quadrants(e, node_rect, q);
  }
  static bool collides(const QTHazard& record, const Edge& e) { return partial_edge_collides(record, e); }
};

template <>
struct QTQueryTraits<Circle> {
  static std::array<bool, 4> quadrants(const Circle& c, const Rect&, const std::array<Rect, 4>& q) {
    return circle_quadrants(c, q);
  }
  static bool collides(const QTHazard& record, const Circle& c) { return circle_partial_collides(record, c); }
};

}  // namespace colvane
