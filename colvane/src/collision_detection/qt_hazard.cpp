/*
 * Derives the records that a hazard leaves in quadtree nodes. A hazard starts as one Partial
 * record with its full outline, and constrict splits a node's record into one per quadrant.
 * Quadrants met by edges are settled first and keep just those edges; the rest are then wholly
 * inside or outside the forbidden area, which is read from a settled neighbour or from a point
 * test.
 */
#include "collision_detection/qt_hazard.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/broken_invariant.hpp"

namespace colvane {

namespace {

// Quadrants that share a side with quadrant q.
constexpr std::array<std::array<std::size_t, 2>, 4> neighbours{{{1, 3}, {0, 2}, {1, 3}, {0, 2}}};

// Cross product whose sign tells the side of the edge's line: for the edge (0,0) to (2,0), the
// point (1,1) gives 2, and a point on the line gives 0.
[[maybe_unused]] float side_of(const Edge& e, Point p) noexcept {
  return (e.end.x - e.start.x) * (p.y - e.start.y) - (e.end.y - e.start.y) * (p.x - e.start.x);
}

// The list must not be empty, as the first edge seeds the bounds.
Rect edges_bbox(std::span<const Edge> edges) {
  float x_min = edges[0].x_min();
  float x_max = edges[0].x_max();
  float y_min = edges[0].y_min();
  float y_max = edges[0].y_max();
  for (const Edge& e : edges) {
    x_min = std::min(x_min, e.x_min());
    x_max = std::max(x_max, e.x_max());
    y_min = std::min(y_min, e.y_min());
    y_max = std::max(y_max, e.y_max());
  }
  return Rect{x_min, y_min, x_max, y_max};
}

}  // namespace

bool edge_intersects_rect(const Edge& e, const Rect& r) noexcept {
#if defined(__SSE2__)
  // The box and end-point tests as two four-wide comparisons of the end
  // points with the rectangle's low and high corners. e.x_min() <= x_max is
  // start.x <= x_max or end.x <= x_max (the box's min ignores a NaN, which
  // compares false), and likewise for the other sides.
  static_assert(sizeof(Edge) == 4 * sizeof(float) && sizeof(Rect) == 4 * sizeof(float));
  static_assert(offsetof(Rect, y_max) == 3 * sizeof(float));
  const __m128 v = _mm_loadu_ps(&e.start.x);                           // start.x, start.y, end.x, end.y
  const __m128 rect = _mm_loadu_ps(reinterpret_cast<const float*>(&r));  // x_min, y_min, x_max, y_max
  // Bits 0 and 1 of each mask stand for the start point's x and y, bits 2 and 3 for the end
  // point's.
  const unsigned below_high = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(v, _mm_movehl_ps(rect, rect))));
  const unsigned above_low = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(v, _mm_movelh_ps(rect, rect))));
  // Mask 5 picks the two x lanes and 10 the two y lanes. If neither x is at or below x_max, for
  // instance, the whole edge lies to the right of the rectangle.
  if ((below_high & 5u) == 0 || (below_high & 10u) == 0 || (above_low & 5u) == 0 || (above_low & 10u) == 0) {
    return false;
  }
  const unsigned inside = below_high & above_low;
  // Both bits of one end point set, 3 for the start or 12 for the end, means that this point lies
  // in the rectangle.
  if ((inside & 3u) == 3u || (inside & 12u) == 12u) return true;
#else
  if (!(e.x_min() <= r.x_max && r.x_min <= e.x_max() && e.y_min() <= r.y_max && r.y_min <= e.y_max())) return false;
  if (rect_contains_point(r, e.start) || rect_contains_point(r, e.end)) return true;
#endif
#if defined(__SSE2__)
  // side_of at the corners (x_min, y_min), (x_max, y_min), (x_max, y_max),
  // (x_min, y_max), one per lane: the same differences and products.
  const __m128 corner_x = _mm_shuffle_ps(rect, rect, _MM_SHUFFLE(0, 2, 2, 0));
  const __m128 corner_y = _mm_shuffle_ps(rect, rect, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 dx = _mm_set1_ps(e.end.x - e.start.x);
  const __m128 dy = _mm_set1_ps(e.end.y - e.start.y);
  const __m128 side = _mm_sub_ps(_mm_mul_ps(dx, _mm_sub_ps(corner_y, _mm_set1_ps(e.start.y))),
                                 _mm_mul_ps(dy, _mm_sub_ps(corner_x, _mm_set1_ps(e.start.x))));
  const __m128 zero = _mm_setzero_ps();
  // A corner exactly on the line counts for both sides, so an edge whose line just touches a
  // corner still meets the rectangle.
  return _mm_movemask_ps(_mm_cmpge_ps(side, zero)) != 0 && _mm_movemask_ps(_mm_cmple_ps(side, zero)) != 0;
#else
  const Point corners[4] = {{r.x_min, r.y_min}, {r.x_max, r.y_min}, {r.x_max, r.y_max}, {r.x_min, r.y_max}};
  bool above = false;
  bool below = false;
  for (const Point& c : corners) {
    const float s = side_of(e, c);
    if (s >= 0.0f) above = true;
    if (s <= 0.0f) below = true;
  }
  return above && below;
#endif
}

QTHazard qt_hazard_from(const Hazard& hazard, HazardKey key) {
  QTHazard r;
  r.entity = hazard.entity;
  r.key = key;
  r.presence = QTHazPresence::Partial;
  const SimplePolygon& shape = *hazard.shape;
  r.edges.reserve(shape.n_points());
  for (std::size_t i = 0; i < shape.n_points(); ++i) r.edges.push_back(shape.edge(i));
  r.bbox = shape.bbox;
  return r;
}

// The record's key must still be in the hazard map unless the record is Entire, because the full
// shape is needed for the box and point tests.
std::array<QTHazard, 4> constrict(const QTHazard& record, const std::array<Rect, 4>& quadrant_rects,
                                  const HazardMap& hazards) {
  std::array<QTHazard, 4> out{{{Rect{}, record.key, QTHazPresence::None, {}, record.entity},
                                {Rect{}, record.key, QTHazPresence::None, {}, record.entity},
                                {Rect{}, record.key, QTHazPresence::None, {}, record.entity},
                                {Rect{}, record.key, QTHazPresence::None, {}, record.entity}}};
  if (record.presence == QTHazPresence::None) throw BrokenInvariant("Hazard presence cannot be None in a QTHazard");
  if (record.presence == QTHazPresence::Entire) {
    // A node wholly covered has wholly covered quadrants, so no edges are needed.
    for (QTHazard& q : out) q.presence = QTHazPresence::Entire;
    return out;
  }
  const Hazard& hazard = hazards.at(record.key);
  const Rect& shape_box = hazard.shape->bbox;
  for (std::size_t k = 0; k < 4; ++k) {
    // A shape that fits in one quadrant passes its record on unchanged, and the other three stay
    // None.
    if (rect_contains_rect(quadrant_rects[k], shape_box) && !rect_contains_rect(shape_box, quadrant_rects[k])) {
      out[k] = record;
      return out;
    }
  }

  // The kept edges gather in a scratch list of the thread, so that each
  // quadrant's record takes one allocation of the exact size.
  thread_local std::vector<Edge> kept;
  // Marks the quadrants whose presence is final; until then the None in out is only a placeholder.
  std::array<bool, 4> resolved{};
  for (std::size_t k = 0; k < 4; ++k) {
    kept.clear();
    // The record's box holds the boxes of all its edges: when it misses the
    // quadrant, so does every edge.
    const Rect& r = quadrant_rects[k];
    const Rect& b = record.bbox;
    if (!(b.x_min <= r.x_max && r.x_min <= b.x_max && b.y_min <= r.y_max && r.y_min <= b.y_max)) continue;
    for (const Edge& e : record.edges) {
      if (edge_intersects_rect(e, quadrant_rects[k])) kept.push_back(e);
    }
    if (kept.empty()) continue;
    QTHazard& q = out[k];
    q.presence = QTHazPresence::Partial;
    q.bbox = record.bbox;
    // The box shrinks only when edges were dropped. A flat box is refused: a single kept edge from
    // (0,5) to (4,5) has no height, so the record's larger box stays.
    if (kept.size() < record.edges.size()) {
      const Rect b = edges_bbox(kept);
      if (b.x_max > b.x_min && b.y_max > b.y_min) q.bbox = b;
    }
    q.edges.assign(kept.begin(), kept.end());
    resolved[k] = true;
  }

  const bool exterior = record.entity.kind == HazardEntity::Kind::Exterior;
  for (std::size_t k = 0; k < 4; ++k) {
    if (resolved[k]) continue;
    // An unresolved neighbour is reported as Partial, which decides nothing; its placeholder None
    // would otherwise be taken for a real answer.
    const auto presence_of = [&](std::size_t n) { return resolved[n] ? out[n].presence : QTHazPresence::Partial; };
    const QTHazPresence a = presence_of(neighbours[k][0]);
    const QTHazPresence b = presence_of(neighbours[k][1]);
    const bool has_entire = a == QTHazPresence::Entire || b == QTHazPresence::Entire;
    const bool has_none = a == QTHazPresence::None || b == QTHazPresence::None;
    // No edge meets this quadrant, so its two neighbours cannot truly lie on opposite sides of the
    // outline.
    if (has_entire && has_none) {
      throw BrokenInvariant(
          "No unresolved quadrant should not have both None and Entire neighbors, this indicates a bug in the "
          "quadtree construction logic.");
    }
    if (has_entire) {
      out[k].presence = QTHazPresence::Entire;
    } else if (has_none) {
      out[k].presence = QTHazPresence::None;
    } else {
      // With no settled neighbour to copy, the centroid speaks for the whole quadrant. If
      // quadrants 0 and 1 hold edges, quadrant 2 is tested here and quadrant 3 then copies the
      // answer from 2.
      const bool inside = point_in_polygon(*hazard.shape, quadrant_rects[k].centroid());
      // The exterior forbids the outside of its shape, so the result flips: a centroid inside the
      // container gives None.
      out[k].presence = (inside != exterior) ? QTHazPresence::Entire : QTHazPresence::None;
    }
    resolved[k] = true;
  }
  for (bool r : resolved) {
    if (!r) throw BrokenInvariant("all constricted hazards should be resolved");
  }
  return out;
}

}  // namespace colvane
