#include "collision_detection/qt_traits.hpp"

#include <algorithm>

namespace colvane {

namespace {

enum class Touch : std::uint8_t { No, Yes, Undecided };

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
  if (any_undecided) {
    const Rect& n = node_rect;
    const Point c{q[0].x_min, q[0].y_min};  // the node's centre: quadrant 0's lower-left corner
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
  return {t[0] == Touch::Yes, t[1] == Touch::Yes, t[2] == Touch::Yes, t[3] == Touch::Yes};
}

bool partial_edge_collides(const QTHazard& record, const Edge& e) {
  const Rect& b = record.bbox;
  if (!(e.x_min() <= b.x_max && b.x_min <= e.x_max() && e.y_min() <= b.y_max && b.y_min <= e.y_max())) return false;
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
  for (const Edge& stored : record.edges) {
    if (edges_cross(e, stored)) return true;
  }
  return false;
}

}  // namespace colvane
