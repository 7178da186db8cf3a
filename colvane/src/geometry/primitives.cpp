/*
 * Builds the checked value types and the geometry on top of them. Each create returns a refusal as
 * text; the matching from_valid tests the same condition and throws BrokenInvariant with create's
 * text. quadrants and square_around build through from_valid, so a rectangle too small to split
 * throws instead of coming back flat. edge_scale and edge_intersection leave their results
 * unchecked.
 */
#include "geometry/primitives.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/float_text.hpp"

namespace colvane {

FloatOrdering approx_cmp(float a, float b) noexcept {
  // Closeness is tested before order, so 1.0 and 1.0000001 are Equal although a < b. Equal is
  // therefore not transitive, and this cannot serve as a sort order.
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
  // x sits in the high half; the shift folds it into the low bits, the product carries differences
  // upward and the second shift brings them back down.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

std::expected<Rect, std::string> Rect::create(float x_min, float y_min, float x_max, float y_max) {
  // Written as negated comparisons so that a NaN, which fails every <, is refused.
  if (!(x_min < x_max) || !(y_min < y_max)) {
    return std::unexpected(fmt::format("invalid rectangle, x_min: {}, x_max: {}, y_min: {}, y_max: {}",
                                       float_text(x_min), float_text(x_max), float_text(y_min),
                                       float_text(y_max)));
  }
  return Rect{x_min, y_min, x_max, y_max};
}

// The from_valid forms test the values directly and build the refusal text
// only when there is one to make: they run in the engine's hot loops.
Rect Rect::from_valid(float x_min, float y_min, float x_max, float y_max) {
  if (x_min < x_max && y_min < y_max) [[likely]] return Rect{x_min, y_min, x_max, y_max};
  // error() needs create to fail here, so the two conditions must stay in step.
  throw BrokenInvariant(create(x_min, y_min, x_max, y_max).error());
}

float Rect::diameter() const noexcept {
  const float w = width();
  const float h = height();
  return std::sqrt(w * w + h * h);
}

std::array<Rect, 4> quadrants(const Rect& r) {
  const Point c = r.centroid();
  // The pole search queues cells in this order and keeps the first of equal circles, so another
  // order could change its result.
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
    // For 4 by 3 at the origin, d is 0.5 and y runs from -0.5 to 3.5.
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
  if (std::isfinite(radius) && radius >= 0.0f && std::isfinite(center.x) && std::isfinite(center.y)) [[likely]] {
    return Circle{center, radius};
  }
  throw BrokenInvariant(create(center, radius).error());
}

std::expected<Edge, std::string> Edge::create(Point start, Point end) {
  // A NaN coordinate compares unequal, so such an edge is accepted.
  if (start == end) {
    return std::unexpected(fmt::format("degenerate edge, {} == {}", debug_text(start), debug_text(end)));
  }
  return Edge{start, end};
}

Edge Edge::from_valid(Point start, Point end) {
  if (!(start == end)) [[likely]] return Edge{start, end};
  throw BrokenInvariant(create(start, end).error());
}

Edge edge_scale(const Edge& e, float factor) noexcept {
  // Factor 2 gives f = 1 and stretches (0,0)-(4,0) to (-2,0)-(6,0); factor 0 puts both ends on the
  // midpoint.
  const float f = factor - 1.0f;
  const float dx = e.end.x - e.start.x;
  const float dy = e.end.y - e.start.y;
  return Edge{
      {e.start.x - dx * f * 0.5f, e.start.y - dy * f * 0.5f},
      {e.end.x + dx * f * 0.5f, e.end.y + dy * f * 0.5f},
  };
}

std::optional<Point> edge_intersection(const Edge& e1, const Edge& e2) noexcept {
  float t = 0.0f;
  // t runs along e1, so swapping the edges may change the point's last bits.
  if (!detail::crossing_parameter(e1, e2, t)) return std::nullopt;
  return Point{e1.start.x + t * (e1.end.x - e1.start.x), e1.start.y + t * (e1.end.y - e1.start.y)};
}

}  // namespace colvane
