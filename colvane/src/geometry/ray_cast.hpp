#pragma once
// The per-edge rule of the point-in-polygon test: a ray from p towards +x up
// to twice the box's right side, where a vertex lying on the ray counts only
// for the edge that comes from below. Shared by point_in_polygon and the edge
// index, which must count exactly alike.
#include <algorithm>
#include <cmath>

#include "geometry/primitives.hpp"

namespace colvane {

class RayCast {
 public:
  RayCast(Point p, const Rect& bbox) noexcept : p_(p), ray_{p, {2.0f * bbox.x_max - bbox.x_min, p.y}} {}

  // Whether edge e adds one to the crossing count.
  bool counts(const Edge& e) const noexcept {
    // An edge wholly above or below the ray, with neither end near its line,
    // can neither start nor end on it nor cross it.
    if (((e.start.y > p_.y && e.end.y > p_.y) || (e.start.y < p_.y && e.end.y < p_.y)) && far_in_y(e.start.y) &&
        far_in_y(e.end.y)) {
      return false;
    }
    if (on_ray(e.start)) return !same(e.end.y, p_.y) && e.end.y < p_.y;
    if (on_ray(e.end)) return !same(e.start.y, p_.y) && e.start.y < p_.y;
    return edges_cross(ray_, e);
  }

 private:
  static bool same(float a, float b) noexcept { return approx_eq(geometry_ulps, a, b, geometry_epsilon); }
  bool on_ray(Point q) const noexcept { return same(q.y, p_.y) && !same(q.x, p_.x) && q.x > p_.x; }
  // Whether qy is certainly not approximately p.y: farther than the epsilon
  // and than 8 units in the last place of the larger magnitude.
  bool far_in_y(float qy) const noexcept {
    const float diff = std::fabs(qy - p_.y);
    return diff > geometry_epsilon && diff > 9.5367432e-7f * std::max(std::fabs(qy), std::fabs(p_.y));
  }

  Point p_;
  Edge ray_;
};

}  // namespace colvane
