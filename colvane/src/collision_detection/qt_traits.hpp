#pragma once
// What the node-level queries need of a query shape (an edge or a circle):
// which quadrants it touches and whether it meets a Partial record.
#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "collision_detection/qt_hazard.hpp"

namespace colvane {

// One flag per quadrant (upper right, upper left, lower left, lower right).
std::array<bool, 4> edge_quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& quadrant_rects);

// An edge as the queries take it: with its box worked out once for every
// node and record the query visits.
struct EdgeQuery {
  Edge e;
  float x_min;
  float x_max;
  float y_min;
  float y_max;
  // The same values laid out for four-wide comparisons against a node.
  alignas(16) float lows[4];   // x_min, x_min, y_min, y_min
  alignas(16) float highs[4];  // x_max, x_max, y_max, y_max
  alignas(16) float ends[4];   // start.x, end.x, start.y, end.y

  explicit EdgeQuery(const Edge& edge) noexcept
      : e(edge),
        x_min(edge.x_min()),
        x_max(edge.x_max()),
        y_min(edge.y_min()),
        y_max(edge.y_max()),
        lows{x_min, x_min, y_min, y_min},
        highs{x_max, x_max, y_max, y_max},
        ends{edge.start.x, edge.end.x, edge.start.y, edge.end.y} {}
};

// The flags of edge_quadrants and circle_quadrants as bits (bit k for
// quadrant k) for the quadrants of `node_rect`, which are a node's children:
// the same tests, with the comparisons and gaps along each axis shared by
// the two quadrants on that side of the centre.
unsigned edge_quadrant_bits(const EdgeQuery& q, const Rect& node_rect);
inline unsigned circle_quadrant_bits(const Circle& c, const Rect& node_rect) noexcept;
// partial_edge_collides with the edge's box worked out beforehand.
bool partial_edge_collides(const QTHazard& record, const EdgeQuery& q);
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

inline unsigned circle_quadrant_bits(const Circle& c, const Rect& n) noexcept {
  const float r2 = c.radius * c.radius;
  // The gaps of squared_distance_to_rect: quadrants 0 and 3 span [m.x, x_max],
  // 1 and 2 [x_min, m.x]; 0 and 1 span [m.y, y_max], 2 and 3 [y_min, m.y].
#if defined(__SSE2__)
  // Lanes: right, top, left, bottom.
  static_assert(sizeof(Rect) == 4 * sizeof(float) && offsetof(Rect, y_max) == 3 * sizeof(float));
  const __m128 r = _mm_loadu_ps(reinterpret_cast<const float*>(&n));  // x_min, y_min, x_max, y_max
  const __m128 m = _mm_mul_ps(_mm_add_ps(r, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2))), _mm_set1_ps(0.5f));
  const __m128 p = _mm_setr_ps(c.center.x, c.center.y, c.center.x, c.center.y);
  const __m128 below = _mm_sub_ps(_mm_movelh_ps(m, r), p);  // m.x - x, m.y - y, x_min - x, y_min - y
  const __m128 above = _mm_sub_ps(p, _mm_movehl_ps(m, r));  // x - x_max, y - y_max, x - m.x, y - m.y
  const __m128 zero = _mm_setzero_ps();
  const __m128 below_pos = _mm_cmpgt_ps(below, zero);
  const __m128 above_part = _mm_and_ps(_mm_cmpgt_ps(above, zero), above);
  const __m128 gap = _mm_or_ps(_mm_and_ps(below_pos, below), _mm_andnot_ps(below_pos, above_part));
  const __m128 sq = _mm_mul_ps(gap, gap);
  // Quadrants 0-3: right + top, left + top, left + bottom, right + bottom.
  const __m128 xx = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(0, 2, 2, 0));
  const __m128 yy = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(3, 3, 1, 1));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(_mm_add_ps(xx, yy), _mm_set1_ps(r2))));
#else
  const Point m = n.centroid();
  const float x = c.center.x;
  const float y = c.center.y;
  const auto gap = [](float below, float above) { return below > 0.0f ? below : (above > 0.0f ? above : 0.0f); };
  const float dx_right = gap(m.x - x, x - n.x_max);
  const float dx_left = gap(n.x_min - x, x - m.x);
  const float dy_top = gap(m.y - y, y - n.y_max);
  const float dy_bottom = gap(n.y_min - y, y - m.y);
  const float xx_right = dx_right * dx_right;
  const float xx_left = dx_left * dx_left;
  const float yy_top = dy_top * dy_top;
  const float yy_bottom = dy_bottom * dy_bottom;
  return (xx_right + yy_top <= r2 ? 1u : 0u) | (xx_left + yy_top <= r2 ? 2u : 0u) |
         (xx_left + yy_bottom <= r2 ? 4u : 0u) | (xx_right + yy_bottom <= r2 ? 8u : 0u);
#endif
}

template <class T>
struct QTQueryTraits;

template <>
struct QTQueryTraits<EdgeQuery> {
  static unsigned quadrant_bits(const EdgeQuery& q, const Rect& node_rect) { return edge_quadrant_bits(q, node_rect); }
  static bool collides(const QTHazard& record, const EdgeQuery& q) { return partial_edge_collides(record, q); }
};

template <>
struct QTQueryTraits<Circle> {
  static unsigned quadrant_bits(const Circle& c, const Rect& node_rect) { return circle_quadrant_bits(c, node_rect); }
  static bool collides(const QTHazard& record, const Circle& c) { return circle_partial_collides(record, c); }
};

}  // namespace colvane
