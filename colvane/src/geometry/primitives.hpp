#pragma once
// The engine's value types: points, rectangles, circles and edges in 32-bit
// floats, and the approximate float comparison that the collision tests use.
// All are trivially copyable records; nothing here allocates except the error
// texts of refused constructions.
#include <array>
#include <bit>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace colvane {

// 2^-23: the absolute tolerance the geometry tests pass to approx_eq.
inline constexpr float geometry_epsilon = 1.1920929e-7f;
inline constexpr std::int32_t geometry_ulps = 4;

// Approximate equality: equal, or within epsilon, or at most max_ulps
// representable floats apart. NaN is never equal to anything.
inline bool approx_eq(std::int32_t max_ulps, float a, float b, float epsilon) noexcept {
  if (a != a || b != b) return false;  // NaN
  if (a == b) return true;
  const float diff = a > b ? a - b : b - a;
  if (diff <= epsilon) return true;
  // Ordered integers of the bit patterns; their wrapping difference read as a
  // signed 32-bit value, whose magnitude saturates at 2^31 - 1.
  const auto ordered = [](float f) noexcept {
    const auto u = std::bit_cast<std::uint32_t>(f);
    return (u & 0x80000000u) == 0 ? (u | 0x80000000u) : ~u;
  };
  const std::uint32_t d = ordered(a) - ordered(b);
  const std::int64_t signed_d = static_cast<std::int32_t>(d);
  std::int64_t magnitude = signed_d < 0 ? -signed_d : signed_d;
  if (magnitude > 2147483647) magnitude = 2147483647;
  return magnitude <= max_ulps;
}

enum class FloatOrdering : std::uint8_t {
  Less,       // a < b and not approximately equal
  Equal,      // approx_eq(4, a, b, 2^-23)
  Greater,    // a > b and not approximately equal
  Unordered,  // a NaN was involved
};

FloatOrdering approx_cmp(float a, float b) noexcept;

struct Point {
  float x = 0.0f;
  float y = 0.0f;

  // Exact comparison of both coordinates (+0 equals -0, NaN equals nothing).
  friend bool operator==(const Point& a, const Point& b) noexcept { return a.x == b.x && a.y == b.y; }
};

inline Point operator+(Point a, Point b) noexcept { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) noexcept { return {a.x - b.x, a.y - b.y}; }
inline float dot(Point a, Point b) noexcept { return a.x * b.x + a.y * b.y; }
inline float squared_distance(Point a, Point b) noexcept {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Minimum and maximum that ignore a NaN operand (like fmin/fmax), inline.
inline float nan_min(float a, float b) noexcept { return (b < a || a != a) ? b : a; }
inline float nan_max(float a, float b) noexcept { return (b > a || a != a) ? b : a; }

// Hash of a point that treats +0 and -0 alike (they compare equal).
struct PointHash {
  std::size_t operator()(const Point& p) const noexcept;
};

// Axis-aligned rectangle; x_min < x_max and y_min < y_max, both strict.
struct Rect {
  float x_min = 0.0f;
  float y_min = 0.0f;
  float x_max = 1.0f;
  float y_max = 1.0f;

  // Refuses a degenerate rectangle (or one with a NaN) with
  // "invalid rectangle, x_min: {}, x_max: {}, y_min: {}, y_max: {}".
  static std::expected<Rect, std::string> create(float x_min, float y_min, float x_max, float y_max);
  // For values the engine already knows to be valid: a refusal is a BrokenInvariant.
  static Rect from_valid(float x_min, float y_min, float x_max, float y_max);

  float width() const noexcept { return x_max - x_min; }
  float height() const noexcept { return y_max - y_min; }
  Point centroid() const noexcept { return {(x_min + x_max) * 0.5f, (y_min + y_max) * 0.5f}; }
  float diameter() const noexcept;

  friend bool operator==(const Rect&, const Rect&) noexcept = default;
};

// The four quarters about the centre: top-right, top-left, bottom-left,
// bottom-right (y grows upward).
std::array<Rect, 4> quadrants(const Rect& r);
// The square with the same centre whose side is the longer side of r.
Rect square_around(const Rect& r);
// Whether p lies in r, borders included.
inline bool rect_contains_point(const Rect& r, Point p) noexcept {
  return p.x >= r.x_min && p.x <= r.x_max && p.y >= r.y_min && p.y <= r.y_max;
}
// Whether outer contains inner, borders included (exact comparisons).
inline bool rect_contains_rect(const Rect& outer, const Rect& inner) noexcept {
  return outer.x_min <= inner.x_min && outer.y_min <= inner.y_min && outer.x_max >= inner.x_max &&
         outer.y_max >= inner.y_max;
}
// Closed-interval overlap on both axes.
inline bool rects_overlap(const Rect& a, const Rect& b) noexcept {
  return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

// Circle; centre finite, radius finite and not negative (-0 accepted).
struct Circle {
  Point center;
  float radius = 0.0f;

  // Checks the radius ("invalid circle radius: {}"), then the centre
  // ("invalid circle center: {}").
  static std::expected<Circle, std::string> create(Point center, float radius);
  static Circle from_valid(Point center, float radius);

  friend bool operator==(const Circle&, const Circle&) noexcept = default;
};

// Segment; start and end differ in at least one coordinate.
struct Edge {
  Point start;
  Point end;

  // Refuses start == end with "degenerate edge, {} == {}".
  static std::expected<Edge, std::string> create(Point start, Point end);
  static Edge from_valid(Point start, Point end);

  // The axis-aligned box of the segment (may be flat; not a Rect).
  float x_min() const noexcept { return nan_min(start.x, end.x); }
  float x_max() const noexcept { return nan_max(start.x, end.x); }
  float y_min() const noexcept { return nan_min(start.y, end.y); }
  float y_max() const noexcept { return nan_max(start.y, end.y); }

  friend bool operator==(const Edge&, const Edge&) noexcept = default;
};

// Nearest point of the segment to p; a zero-length segment gives its start.
inline Point closest_point(const Edge& e, Point p) noexcept {
  const Point d = e.end - e.start;
  const float len2 = dot(d, d);
  const float t = len2 == 0.0f ? -1.0f : dot(p - e.start, d) / len2;
  if (t < 0.0f) return e.start;
  if (t > 1.0f) return e.end;
  return {e.start.x + t * d.x, e.start.y + t * d.y};
}
// The segment scaled by factor about its midpoint; factor - 1 is formed in
// single precision.
Edge edge_scale(const Edge& e, float factor) noexcept;
namespace detail {

// The rest of crossing_parameter, for segments whose boxes are known to overlap.
inline bool crossing_parameter_of_overlapping(const Edge& e1, const Edge& e2, float& t_out) noexcept {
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

// The first segment's parameter at the crossing of two segments, when the
// boxes overlap (closed), the lines are not parallel and both parameters lie
// in [0, 1].
inline bool crossing_parameter(const Edge& e1, const Edge& e2, float& t_out) noexcept {
  if (!(e1.x_min() <= e2.x_max() && e2.x_min() <= e1.x_max() && e1.y_min() <= e2.y_max() &&
        e2.y_min() <= e1.y_max())) {
    return false;
  }
  return crossing_parameter_of_overlapping(e1, e2, t_out);
}

}  // namespace detail

// The proper crossing point of two segments (both parameters in [0, 1]), taken
// on the first; parallel and collinear segments never intersect.
std::optional<Point> edge_intersection(const Edge& e1, const Edge& e2) noexcept;
// The same test without computing the point.
inline bool edges_cross(const Edge& e1, const Edge& e2) noexcept {
  float t = 0.0f;
  return detail::crossing_parameter(e1, e2, t);
}

}  // namespace colvane
