#include "geometry/primitives.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/float_text.hpp"

namespace colvane {

namespace {

// Maps a float's bit pattern onto integers that order like the floats.
std::uint32_t ordered_bits(float f) noexcept {
  const auto v = std::bit_cast<std::int32_t>(f);
  const auto u = static_cast<std::uint32_t>(v);
  return v >= 0 ? (u | 0x80000000u) : ~u;
}

}  // namespace

bool approx_eq(std::int32_t max_ulps, float a, float b, float epsilon) noexcept {
  if (std::isnan(a) || std::isnan(b)) return false;
  if (a == b) return true;
  if (std::fabs(a - b) <= epsilon) return true;
  // Wrapping difference, read as a signed 32-bit value; its magnitude
  // saturates at 2^31 - 1.
  const std::uint32_t d = ordered_bits(a) - ordered_bits(b);
  const std::int64_t signed_d = static_cast<std::int32_t>(d);
  std::int64_t magnitude = signed_d < 0 ? -signed_d : signed_d;
  if (magnitude > std::numeric_limits<std::int32_t>::max()) magnitude = std::numeric_limits<std::int32_t>::max();
  return magnitude <= max_ulps;
}

FloatOrdering approx_cmp(float a, float b) noexcept {
  if (approx_eq(geometry_ulps, a, b, geometry_epsilon)) return FloatOrdering::Equal;
  if (a < b) return FloatOrdering::Less;
  if (a > b) return FloatOrdering::Greater;
  return FloatOrdering::Unordered;
}

std::size_t PointHash::operator()(const Point& p) const noexcept {
  // Adding +0 turns -0 into +0, so equal points hash alike.
  const auto x = std::bit_cast<std::uint32_t>(p.x + 0.0f);
  const auto y = std::bit_cast<std::uint32_t>(p.y + 0.0f);
  std::uint64_t h = (static_cast<std::uint64_t>(x) << 32) | y;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

std::expected<Rect, std::string> Rect::create(float x_min, float y_min, float x_max, float y_max) {
  if (!(x_min < x_max) || !(y_min < y_max)) {
    return std::unexpected(fmt::format("invalid rectangle, x_min: {}, x_max: {}, y_min: {}, y_max: {}",
                                       float_text(x_min), float_text(x_max), float_text(y_min),
                                       float_text(y_max)));
  }
  return Rect{x_min, y_min, x_max, y_max};
}

Rect Rect::from_valid(float x_min, float y_min, float x_max, float y_max) {
  auto r = create(x_min, y_min, x_max, y_max);
  if (!r) throw BrokenInvariant(r.error());
  return *r;
}

float Rect::diameter() const noexcept {
  const float w = width();
  const float h = height();
  return std::sqrt(w * w + h * h);
}

std::array<Rect, 4> quadrants(const Rect& r) {
  const Point c = r.centroid();
  return {
      Rect::from_valid(c.x, c.y, r.x_max, r.y_max),
      Rect::from_valid(r.x_min, c.y, c.x, r.y_max),
      Rect::from_valid(r.x_min, r.y_min, c.x, c.y),
      Rect::from_valid(c.x, r.y_min, r.x_max, c.y),
  };
}

Rect square_around(const Rect& r) {
  const float w = r.width();
  const float h = r.height();
  if (w > h) {
    const float d = (w - h) * 0.5f;
    return Rect::from_valid(r.x_min, r.y_min - d, r.x_max, r.y_max + d);
  }
  const float d = (h - w) * 0.5f;
  return Rect::from_valid(r.x_min - d, r.y_min, r.x_max + d, r.y_max);
}

std::expected<Circle, std::string> Circle::create(Point center, float radius) {
  if (!std::isfinite(radius) || radius < 0.0f) {
    return std::unexpected(fmt::format("invalid circle radius: {}", float_text(radius)));
  }
  if (!std::isfinite(center.x) || !std::isfinite(center.y)) {
    return std::unexpected(fmt::format("invalid circle center: {}", debug_text(center)));
  }
  return Circle{center, radius};
}

Circle Circle::from_valid(Point center, float radius) {
  auto c = create(center, radius);
  if (!c) throw BrokenInvariant(c.error());
  return *c;
}

std::expected<Edge, std::string> Edge::create(Point start, Point end) {
  if (start == end) {
    return std::unexpected(fmt::format("degenerate edge, {} == {}", debug_text(start), debug_text(end)));
  }
  return Edge{start, end};
}

Edge Edge::from_valid(Point start, Point end) {
  auto e = create(start, end);
  if (!e) throw BrokenInvariant(e.error());
  return *e;
}

// fmin/fmax ignore a NaN operand.
float Edge::x_min() const noexcept { return std::fmin(start.x, end.x); }
float Edge::x_max() const noexcept { return std::fmax(start.x, end.x); }
float Edge::y_min() const noexcept { return std::fmin(start.y, end.y); }
float Edge::y_max() const noexcept { return std::fmax(start.y, end.y); }

Point closest_point(const Edge& e, Point p) noexcept {
  const Point d = e.end - e.start;
  const float len2 = dot(d, d);
  const float t = len2 == 0.0f ? -1.0f : dot(p - e.start, d) / len2;
  if (t < 0.0f) return e.start;
  if (t > 1.0f) return e.end;
  return {e.start.x + t * d.x, e.start.y + t * d.y};
}

Edge edge_scale(const Edge& e, float factor) noexcept {
  const float f = factor - 1.0f;
  const float dx = e.end.x - e.start.x;
  const float dy = e.end.y - e.start.y;
  return Edge{
      {e.start.x - dx * f * 0.5f, e.start.y - dy * f * 0.5f},
      {e.end.x + dx * f * 0.5f, e.end.y + dy * f * 0.5f},
  };
}

namespace {

// The line parameters of the crossing of two segments, when both lie in [0, 1].
inline bool crossing_parameter(const Edge& e1, const Edge& e2, float& t_out) noexcept {
  if (!(e1.x_min() <= e2.x_max() && e2.x_min() <= e1.x_max() && e1.y_min() <= e2.y_max() &&
        e2.y_min() <= e1.y_max())) {
    return false;
  }
  const float d1x = e1.end.x - e1.start.x;
  const float d1y = e1.end.y - e1.start.y;
  const float d2x = e2.end.x - e2.start.x;
  const float d2y = e2.end.y - e2.start.y;
  const float denom = d1x * d2y - d1y * d2x;
  if (denom == 0.0f) return false;
  const float sx = e2.start.x - e1.start.x;
  const float sy = e2.start.y - e1.start.y;
  const float t = (sx * d2y - sy * d2x) / denom;
  const float u = (sx * d1y - sy * d1x) / denom;
  if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) return false;
  t_out = t;
  return true;
}

}  // namespace

std::optional<Point> edge_intersection(const Edge& e1, const Edge& e2) noexcept {
  float t = 0.0f;
  if (!crossing_parameter(e1, e2, t)) return std::nullopt;
  return Point{e1.start.x + t * (e1.end.x - e1.start.x), e1.start.y + t * (e1.end.y - e1.start.y)};
}

bool edges_cross(const Edge& e1, const Edge& e2) noexcept {
  float t = 0.0f;
  return crossing_parameter(e1, e2, t);
}

}  // namespace colvane
