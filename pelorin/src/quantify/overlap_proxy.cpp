#include "quantify/overlap_proxy.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/broken_invariant.hpp"

namespace pelorin {

namespace {

const colvane::SPSurrogate& surrogate_of(const colvane::SimplePolygon& shape) {
  if (!shape.surrogate) throw colvane::BrokenInvariant("surrogate not generated");
  return *shape.surrogate;
}

}  // namespace

float pair_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& t) {
  const colvane::SPSurrogate& ss = surrogate_of(s);
  const colvane::SPSurrogate& ts = surrogate_of(t);
  const float eps = 0.01f * std::max(s.diameter, t.diameter);
  const float eps2 = eps * eps;
  const float two_eps = 2.0f * eps;

  const colvane::Circle* const sp = ss.poles.data();
  const colvane::Circle* const tp = ts.poles.data();
  const std::size_t ns = ss.poles.size();
  const std::size_t nt = ts.poles.size();
  float sum = 0.0f;
  for (std::size_t i = 0; i < ns; ++i) {
    const colvane::Circle p = sp[i];
    for (std::size_t j = 0; j < nt; ++j) {
      const colvane::Circle q = tp[j];
      const float dx = p.center.x - q.center.x;
      const float dy = p.center.y - q.center.y;
      const float dist = std::sqrt(dx * dx + dy * dy);
      const float d = (p.radius + q.radius) - dist;
      const float phi = d >= eps ? d : eps2 / (two_eps - d);
      sum += std::min(p.radius, q.radius) * phi;
    }
  }
  const float big_d = eps2 + 3.1415927f * sum;
  return std::sqrt(big_d) * std::sqrt(std::sqrt(ss.hull_area) * std::sqrt(ts.hull_area));
}

float container_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& container) {
  const colvane::SPSurrogate& ss = surrogate_of(s);
  const colvane::Rect& b = s.bbox;
  const colvane::Rect& c = container.bbox;
  const float a = b.width() * b.height();

  const float ix_min = std::max(b.x_min, c.x_min);
  const float ix_max = std::min(b.x_max, c.x_max);
  const float iy_min = std::max(b.y_min, c.y_min);
  const float iy_max = std::min(b.y_max, c.y_max);
  float l;
  if (ix_max > ix_min && iy_max > iy_min) {
    const float inter = (ix_max - ix_min) * (iy_max - iy_min);
    l = 0.0001f * a + (a - inter);
  } else {
    const colvane::Point cb = b.centroid();
    const colvane::Point cc = c.centroid();
    const float dx = cb.x - cc.x;
    const float dy = cb.y - cc.y;
    l = std::sqrt(dx * dx + dy * dy) + a;
  }
  const float root_hull = std::sqrt(ss.hull_area);
  return 2.0f * std::sqrt(l) * std::sqrt(root_hull * root_hull);
}

}  // namespace pelorin
