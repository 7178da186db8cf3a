#pragma once
// The engine's value types: points, rectangles, circles and edges in 32-bit
// floats, and the approximate float comparison that the collision tests use.
// All are trivially copyable records; nothing here allocates except the error
// texts of refused constructions.
#include <array>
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
bool approx_eq(std::int32_t max_ulps, float a, float b, float epsilon) noexcept;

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
  float x_min() const noexcept;
  float x_max() const noexcept;
  float y_min() const noexcept;
  float y_max() const noexcept;

  friend bool operator==(const Edge&, const Edge&) noexcept = default;
};

// Nearest point of the segment to p; a zero-length segment gives its start.
Point closest_point(const Edge& e, Point p) noexcept;
// The segment scaled by factor about its midpoint; factor - 1 is formed in
// single precision.
Edge edge_scale(const Edge& e, float factor) noexcept;
// The proper crossing point of two segments (both parameters in [0, 1]), taken
// on the first; parallel and collinear segments never intersect.
std::optional<Point> edge_intersection(const Edge& e1, const Edge& e2) noexcept;
// The same test without computing the point.
bool edges_cross(const Edge& e1, const Edge& e2) noexcept;

}  // namespace colvane
