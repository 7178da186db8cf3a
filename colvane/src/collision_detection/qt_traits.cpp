#include "collision_detection/qt_traits.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colvane {

namespace {

enum class Touch : std::uint8_t { No, Yes, Undecided };

unsigned bits_of_yes(const std::array<Touch, 4>& t) {
  return (t[0] == Touch::Yes ? 1u : 0u) | (t[1] == Touch::Yes ? 2u : 0u) | (t[2] == Touch::Yes ? 4u : 0u) |
         (t[3] == Touch::Yes ? 8u : 0u);
}

// Settles the Undecided quadrants of an edge whose box meets them but whose
// end points lie in none of them: by where it crosses the node's sides and
// centre lines. `c` is the node's centre.
void settle_undecided(const Edge& e, const Rect& n, Point c, std::array<Touch, 4>& t) {
  const auto undecided = [&](std::size_t a, std::size_t b) {
    return t[a] == Touch::Undecided || t[b] == Touch::Undecided;
  };
  const auto mark = [&](std::size_t k) {
    if (t[k] == Touch::Undecided) t[k] = Touch::Yes;
  };
  // A crossing of an outer side marks the quadrant on whose half it lies
  // (both at the middle). `low`/`high` are the quadrants on the lower and
  // higher half of the side along its running coordinate.
  const auto outer_side = [&](Edge side, bool horizontal, std::size_t low, std::size_t high) {
    if (!undecided(low, high)) return;
    const auto hit = edge_intersection(e, side);
    if (!hit) return;
    const float along = horizontal ? hit->x : hit->y;
    const float middle = horizontal ? c.x : c.y;
    if (along <= middle) mark(low);
    if (along >= middle) mark(high);
  };
  outer_side(Edge{{n.x_min, n.y_max}, {n.x_max, n.y_max}}, true, 1, 0);  // top
  outer_side(Edge{{n.x_min, n.y_min}, {n.x_max, n.y_min}}, true, 2, 3);  // bottom
  outer_side(Edge{{n.x_min, n.y_min}, {n.x_min, n.y_max}}, false, 2, 1);  // left
  outer_side(Edge{{n.x_max, n.y_min}, {n.x_max, n.y_max}}, false, 3, 0);  // right
  // A crossing of a centre line marks the two quadrants on that side of the
  // centre (all four exactly at the centre).
  if (t[0] == Touch::Undecided || t[1] == Touch::Undecided || t[2] == Touch::Undecided ||
      t[3] == Touch::Undecided) {
    if (const auto hit = edge_intersection(e, Edge{{c.x, n.y_min}, {c.x, n.y_max}})) {  // vertical
      if (hit->y >= c.y) {
        mark(0);
        mark(1);
      }
      if (hit->y <= c.y) {
        mark(2);
        mark(3);
      }
    }
    if (const auto hit = edge_intersection(e, Edge{{n.x_min, c.y}, {n.x_max, c.y}})) {  // horizontal
      if (hit->x >= c.x) {
        mark(0);
        mark(3);
      }
      if (hit->x <= c.x) {
        mark(1);
        mark(2);
      }
    }
  }
}

}  // namespace

std::array<bool, 4> edge_quadrants(const Edge& e, const Rect& node_rect, const std::array<Rect, 4>& q) {
  std::array<Touch, 4> t{};
  bool any_undecided = false;
  // The edge's box, once for the four quadrants.
  const float ex_min = e.x_min(), ex_max = e.x_max(), ey_min = e.y_min(), ey_max = e.y_max();
  for (std::size_t k = 0; k < 4; ++k) {
    const Rect& r = q[k];
    if (!(ex_min <= r.x_max && r.x_min <= ex_max && ey_min <= r.y_max && r.y_min <= ey_max)) {
      t[k] = Touch::No;
    } else if (rect_contains_point(r, e.start) || rect_contains_point(r, e.end)) {
      t[k] = Touch::Yes;
    } else {
      t[k] = Touch::Undecided;
      any_undecided = true;
    }
  }
  // The node's centre: quadrant 0's lower-left corner.
  if (any_undecided) settle_undecided(e, node_rect, Point{q[0].x_min, q[0].y_min}, t);
  return {t[0] == Touch::Yes, t[1] == Touch::Yes, t[2] == Touch::Yes, t[3] == Touch::Yes};
}

unsigned edge_quadrant_bits(const EdgeQuery& q, const Rect& n) {
  // Quadrants 0 and 3 span [m.x, x_max], 1 and 2 [x_min, m.x]; 0 and 1 span
  // [m.y, y_max], 2 and 3 [y_min, m.y]. Bit k is quadrant k. The tests are
  // the closed box overlap and the end points' closed containment of
  // edge_quadrants; only the undecided quadrants go on to the crossings.
#if defined(__SSE2__)
  // Side flags (bit 0 right, 1 left, 2 top, 3 bottom) to quadrant bits.
  static constexpr std::array<std::uint8_t, 16> quadrants_of_sides = [] {
    std::array<std::uint8_t, 16> a{};
    for (unsigned f = 0; f < 16; ++f) {
      const bool right = (f & 1u) != 0, left = (f & 2u) != 0, top = (f & 4u) != 0, bottom = (f & 8u) != 0;
      a[f] = static_cast<std::uint8_t>(((right && top) ? 1u : 0u) | ((left && top) ? 2u : 0u) |
                                       ((left && bottom) ? 4u : 0u) | ((right && bottom) ? 8u : 0u));
    }
    return a;
  }();
  // End-point flags (bits 0-3: start right, end right, start top, end top;
  // bits 4-7 the same for left and bottom) to the quadrants holding an end.
  static constexpr std::array<std::uint8_t, 256> quadrants_of_ends = [] {
    std::array<std::uint8_t, 256> a{};
    for (unsigned f = 0; f < 256; ++f) {
      unsigned out = 0;
      for (unsigned p = 0; p < 2; ++p) {  // start, end
        const unsigned sides = (f >> p & 1u) | (f >> (p + 4) & 1u) << 1 | (f >> (p + 2) & 1u) << 2 |
                               (f >> (p + 6) & 1u) << 3;
        out |= quadrants_of_sides[sides];
      }
      a[f] = static_cast<std::uint8_t>(out);
    }
    return a;
  }();
  static_assert(sizeof(Rect) == 4 * sizeof(float) && offsetof(Rect, y_max) == 3 * sizeof(float));
  const __m128 r = _mm_loadu_ps(reinterpret_cast<const float*>(&n));  // x_min, y_min, x_max, y_max
  const __m128 sum = _mm_add_ps(r, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128 m = _mm_mul_ps(sum, _mm_set1_ps(0.5f));                     // m.x, m.y, m.x, m.y
  // The boxes overlap: q.lo <= (x_max, m.x, y_max, m.y), q.hi >= (m.x, x_min, m.y, y_min).
  const __m128 below = _mm_cmple_ps(_mm_load_ps(q.lows), _mm_unpackhi_ps(r, m));
  const __m128 above = _mm_cmpge_ps(_mm_load_ps(q.highs), _mm_unpacklo_ps(m, r));
  const unsigned box = quadrants_of_sides[static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(below, above)))];
  if (box == 0) return 0;
  const __m128 ends = _mm_load_ps(q.ends);
  const __m128 mid = _mm_unpacklo_ps(m, m);  // m.x, m.x, m.y, m.y
  const __m128 high_half = _mm_and_ps(_mm_cmpge_ps(ends, mid), _mm_cmple_ps(ends, _mm_unpackhi_ps(r, r)));
  const __m128 low_half = _mm_and_ps(_mm_cmpge_ps(ends, _mm_unpacklo_ps(r, r)), _mm_cmple_ps(ends, mid));
  const unsigned held = quadrants_of_ends[static_cast<unsigned>(_mm_movemask_ps(high_half)) |
                                          static_cast<unsigned>(_mm_movemask_ps(low_half)) << 4];
  const unsigned yes = box & held;
  if (yes == box) return yes;
  const Point centre = n.centroid();
#else
  const Point centre = n.centroid();
  const Point m = centre;
  const auto bits = [](bool right, bool left, bool top, bool bottom) {
    return ((right && top) ? 1u : 0u) | ((left && top) ? 2u : 0u) | ((left && bottom) ? 4u : 0u) |
           ((right && bottom) ? 8u : 0u);
  };
  const unsigned box = bits(q.x_min <= n.x_max && m.x <= q.x_max, q.x_min <= m.x && n.x_min <= q.x_max,
                            q.y_min <= n.y_max && m.y <= q.y_max, q.y_min <= m.y && n.y_min <= q.y_max);
  if (box == 0) return 0;
  const auto holds = [&](Point p) {
    return bits(p.x >= m.x && p.x <= n.x_max, p.x >= n.x_min && p.x <= m.x, p.y >= m.y && p.y <= n.y_max,
                p.y >= n.y_min && p.y <= m.y);
  };
  const unsigned yes = box & (holds(q.e.start) | holds(q.e.end));
  if (yes == box) return yes;
#endif
  std::array<Touch, 4> t{};
  for (std::size_t k = 0; k < 4; ++k) {
    t[k] = (box >> k & 1u) == 0 ? Touch::No : ((yes >> k & 1u) != 0 ? Touch::Yes : Touch::Undecided);
  }
  settle_undecided(q.e, n, centre, t);
  return bits_of_yes(t);
}

bool partial_edge_collides(const QTHazard& record, const EdgeQuery& q) {
  const Edge& e = q.e;
  const Rect& b = record.bbox;
  if (!(q.x_min <= b.x_max && b.x_min <= q.x_max && q.y_min <= b.y_max && b.y_min <= q.y_max)) return false;
  bool worth_testing = rect_contains_point(b, e.start) || rect_contains_point(b, e.end);
  if (!worth_testing) {
    const Point corners[4] = {{b.x_min, b.y_min}, {b.x_max, b.y_min}, {b.x_max, b.y_max}, {b.x_min, b.y_max}};
    bool pos = false;
    bool neg = false;
    for (const Point& p : corners) {
      const float s = (e.end.x - e.start.x) * (p.y - e.start.y) - (e.end.y - e.start.y) * (p.x - e.start.x);
      if (s > 0.0f) pos = true;
      if (s < 0.0f) neg = true;
    }
    worth_testing = pos && neg;
  }
  if (!worth_testing) return false;
#if defined(__SSE2__)
  const __m128 lows = _mm_load_ps(q.lows);
  const __m128 highs = _mm_load_ps(q.highs);
#endif
  for (const Edge& stored : record.edges) {
    // edges_cross(e, stored) with e's box known.
#if defined(__SSE2__)
    // q.x_min <= stored.x_max() is q.x_min <= start.x || q.x_min <= end.x
    // (nan_max ignores a NaN operand, and a NaN compares false), and so on:
    // one of each pair of four-wide comparisons must hold.
    static_assert(sizeof(Edge) == 4 * sizeof(float));
    const __m128 raw = _mm_loadu_ps(&stored.start.x);                         // start.x, start.y, end.x, end.y
    const __m128 v = _mm_shuffle_ps(raw, raw, _MM_SHUFFLE(3, 1, 2, 0));        // start.x, end.x, start.y, end.y
    const unsigned low = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(lows, v)));
    const unsigned high = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(highs, v)));
    if ((low & 3u) == 0 || (low & 12u) == 0 || (high & 3u) == 0 || (high & 12u) == 0) continue;
#else
    if (!(q.x_min <= stored.x_max() && stored.x_min() <= q.x_max && q.y_min <= stored.y_max() &&
          stored.y_min() <= q.y_max)) {
      continue;
    }
#endif
    float t = 0.0f;
    if (detail::crossing_parameter_of_overlapping(e, stored, t)) return true;
  }
  return false;
}

bool partial_edge_collides(const QTHazard& record, const Edge& e) { return partial_edge_collides(record, EdgeQuery(e)); }

}  // namespace colvane
