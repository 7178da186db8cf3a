/*
 * Builds checked polygon outlines and answers geometric questions about them. The building
 * functions all end in create_polygon, which refuses bad point lists, turns the outline
 * counter-clockwise and fills in area, diameter, box and pole. A rectangle may leave its pole
 * pending, and pole_of then searches it when read. The queries rely on these stored values, so
 * points must not change without them. Placement goes through transformed_clone, which returns a
 * new polygon, or transform_shape_into, which overwrites an existing one; with SSE2 the latter
 * handles points in pairs and must still give the bits of transform_point.
 */
#include "geometry/simple_polygon.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <fmt/format.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/convex_hull.hpp"
#include "geometry/float_text.hpp"
#include "geometry/pole.hpp"
#include "geometry/ray_cast.hpp"

namespace colvane {

namespace {

bool approx_same(float a, float b) noexcept { return approx_eq(geometry_ulps, a, b, geometry_epsilon); }

// Equal points collapse in the set, so a smaller set means a repeat somewhere in the list,
// neighbours or not.
bool has_duplicates(std::span<const Point> points) {
  std::unordered_set<Point, PointHash> seen(points.begin(), points.end());
  return seen.size() < points.size();
}

// Neighbouring edges share a vertex and would always seem to cross, so they are left out of the
// crossing test. After the swap i <= j, and the last clause covers the wrap: with n = 4, edges 0
// and 3 are adjacent while 0 and 2 are not.
bool adjacent_or_same(std::size_t i, std::size_t j, std::size_t n) noexcept {
  if (i > j) std::swap(i, j);
  return j == i || j == i + 1 || (i == 0 && j == n - 1);
}

Edge edge_of(std::span<const Point> pts, std::size_t i) noexcept {
  return Edge{pts[i], pts[i + 1 == pts.size() ? 0 : i + 1]};
}

// Whether any two non-adjacent edges cross: edges sorted by their x extent, so
// only pairs whose x intervals overlap are tested.
bool any_crossing(std::span<const Point> pts) {
  const std::size_t n = pts.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<Edge> edges(n);
  for (std::size_t i = 0; i < n; ++i) edges[i] = edge_of(pts, i);
  // The comparison is a valid ordering only without NaN, which is why create_polygon checks for
  // finite coordinates first.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return edges[a].x_min() < edges[b].x_min(); });
  for (std::size_t a = 0; a < n; ++a) {
    const Edge& ea = edges[order[a]];
    const float x_max = ea.x_max();
    // Starts are ascending, so the first edge that begins beyond x_max ends the scan for ea. The
    // <= keeps edges that merely touch at that x.
    for (std::size_t b = a + 1; b < n && edges[order[b]].x_min() <= x_max; ++b) {
      if (adjacent_or_same(order[a], order[b], n)) continue;
      // Whichever pair the sweep meets first ends it. That need not be the lowest index pair, so
      // the error text gets its pair from first_crossing.
      if (edges_cross(ea, edges[order[b]])) return true;
    }
  }
  return false;
}

// The first crossing pair (i, j) in lexicographic order.
std::pair<std::size_t, std::size_t> first_crossing(std::span<const Point> pts, const WorkLimit* limit) {
  // Tries all pairs in index order, which is quadratic, so it runs only once an outline is known
  // to be bad.
  const std::size_t n = pts.size();
  WorkPoll poll(limit, 16);
  for (std::size_t i = 0; i < n; ++i) {
    poll.tick();
    // Starting at i + 2 passes over the edge itself and its successor; the next line passes over
    // the wrap pair. Together they skip the same pairs as adjacent_or_same.
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (edges_cross(edge_of(pts, i), edge_of(pts, j))) return {i, j};
    }
  }
  // Both searches test the same pairs, but any_crossing passes them in x order and this one in
  // index order. Getting here would mean that edges_cross depends on the order of its arguments.
  throw BrokenInvariant("a crossing was found but no crossing pair");
}

}  // namespace

// Sums one trapezoid term for each edge, positive for a counter-clockwise outline. For the unit
// square from (0, 0) only the top edge (1, 1) to (0, 1) adds anything: (1 - 0) * (1 + 1) = 2,
// halved to 1. An empty list gives 0.
float signed_area(std::span<const Point> points) noexcept {
  const std::size_t n = points.size();
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    const Point b = points[i + 1 == n ? 0 : i + 1];
    sum += (a.x - b.x) * (a.y + b.y);
  }
  return sum * 0.5f;
}

// Needs at least one point, since points[0] seeds the extremes before any size is looked at.
Rect points_bbox(std::span<const Point> points) {
#if defined(__SSE2__)
  // One register holds (x, y) of the running minima, one of the maxima, and
  // each point is folded in turn, in order. MINPS(p, m) gives p < m ? p : m
  // and MAXPS(p, m) gives m < p ? p : m, lane by lane: just what std::min(m, p)
  // and std::max(m, p) give below, -0 against +0 included.
  static_assert(sizeof(Point) == 2 * sizeof(float));
  const auto pair_of = [](const Point& p) { return _mm_setr_ps(p.x, p.y, 0.0f, 0.0f); };
  __m128 lo = pair_of(points[0]);
  __m128 hi = lo;
  std::size_t i = 0;
  for (; i + 2 <= points.size(); i += 2) {
    __m128 two;
    std::memcpy(&two, &points[i], sizeof(two));
    // Brings the second point's x and y down to the low lanes. The upper lanes of lo and hi gather
    // leftovers that are never read.
    const __m128 second = _mm_movehl_ps(two, two);
    lo = _mm_min_ps(two, lo);
    hi = _mm_max_ps(two, hi);
    lo = _mm_min_ps(second, lo);
    hi = _mm_max_ps(second, hi);
  }
  // An odd count leaves one point. It is loaded by its two floats, because a 16-byte copy from
  // here would read past the end of the span.
  if (i < points.size()) {
    const __m128 last = pair_of(points[i]);
    lo = _mm_min_ps(last, lo);
    hi = _mm_max_ps(last, hi);
  }
  alignas(16) float l[4];
  alignas(16) float h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  return Rect::from_valid(l[0], l[1], h[0], h[1]);
#else
  float x_min = points[0].x;
  float x_max = points[0].x;
  float y_min = points[0].y;
  float y_max = points[0].y;
  for (const Point& p : points) {
    x_min = std::min(x_min, p.x);
    x_max = std::max(x_max, p.x);
    y_min = std::min(y_min, p.y);
    y_max = std::max(y_max, p.y);
  }
  return Rect::from_valid(x_min, y_min, x_max, y_max);
#endif
}

namespace {

// Turns a point list into a finished polygon, or returns the text of the first check that fails.
// Bad input comes back as an error, while BrokenInvariant is thrown for states that the earlier
// checks should have ruled out.
std::expected<SimplePolygon, std::string> create_polygon(std::vector<Point> points, const WorkLimit* limit,
                                                         bool search_pole) {
  if (points.size() < 3) {
    return std::unexpected(fmt::format("Simple polygon must have at least 3 points: {}", debug_text(points)));
  }
  // Not-finite coordinates would make every later test meaningless (and the
  // sorts below undefined), so they are refused like any other bad outline.
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      return std::unexpected(fmt::format("Simple polygon has non-finite coordinates: {}", debug_text(points)));
    }
  }
  // Runs before the crossing test because a vertex used twice also makes non-adjacent edges touch,
  // and would otherwise be reported as a crossing.
  if (has_duplicates(points)) {
    return std::unexpected(
        fmt::format("Simple polygon should not contain duplicate points: {}", debug_text(points)));
  }
  if (any_crossing(points)) {
    // The points have not been reversed yet, so the edge numbers and the printed list match the
    // order the caller gave.
    const auto [i, j] = first_crossing(points, limit);
    return std::unexpected(
        fmt::format("Simple polygon contains intersecting edges {} and {}: {}", i, j, debug_text(points)));
  }
  float area = signed_area(points);
  if (area == 0.0f) {
    return std::unexpected(fmt::format("Simple polygon has no area: {}", debug_text(points)));
  }
  // A negative area means clockwise order. For example (0, 1), (1, 1), (1, 0), (0, 0) has area -1
  // and becomes (0, 0), (1, 0), (1, 1), (0, 1) with area 1.
  if (area < 0.0f) {
    std::reverse(points.begin(), points.end());
    area = -area;
  }

  SimplePolygon shape;
  shape.points = std::move(points);
  shape.area = area;
  // The two points farthest apart are always hull vertices, so comparing hull pairs is enough for
  // the diameter. Squared distances are compared and a single root is taken at the end.
  const std::vector<Point> hull = convex_hull(shape.points);
  if (hull.size() < 2) throw BrokenInvariant("convex hull is empty");
  float max_d2 = 0.0f;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    for (std::size_t j = i + 1; j < hull.size(); ++j) max_d2 = std::max(max_d2, squared_distance(hull[i], hull[j]));
  }
  shape.diameter = std::sqrt(max_d2);
  shape.bbox = points_bbox(shape.points);
  // Everything but the pole is set by now. The flag tells readers that shape.pole still holds its
  // default value.
  if (!search_pole) {
    shape.pole_pending = true;
    return shape;
  }
  // The search receives the shape itself, so the derived fields are filled in before this call.
  // The empty list means there are no earlier poles to keep clear of.
  auto pole = pole_of_inaccessibility(shape, {}, limit);
  // An outline can pass all checks above and still be refused here, as a very thin sliver is.
  if (!pole) return std::unexpected(pole.error());
  shape.pole = *pole;
  return shape;
}

SimplePolygon rect_polygon(const Rect& r, bool search_pole) {
  auto shape = create_polygon({{r.x_min, r.y_min}, {r.x_max, r.y_min}, {r.x_max, r.y_max}, {r.x_min, r.y_max}},
                              nullptr, search_pole);
  // There is no error channel for rectangles, so a refusal becomes an exception. A rectangle of
  // zero width ends here, as its corners coincide in pairs.
  if (!shape) throw BrokenInvariant(shape.error());
  return std::move(*shape);
}

}  // namespace

std::expected<SimplePolygon, std::string> SimplePolygon::create(std::vector<Point> points, const WorkLimit* limit) {
  return create_polygon(std::move(points), limit, true);
}

std::expected<SimplePolygon, std::string> polygon_from_points(std::vector<Point> points, const WorkLimit* limit) {
  // Only an exact repeat of the first point is dropped here; a nearly equal one is caught by the
  // wrap in the loop below.
  if (points.size() >= 2 && points.back() == points.front()) points.pop_back();
  const std::size_t n = points.size();
  std::vector<std::size_t> near_repeats;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % n];
    // Marks the earlier point of a close pair, so the later one survives. In a run of three close
    // points the first two are marked and the third stays.
    if (approx_same(a.x, b.x) && approx_same(a.y, b.y)) near_repeats.push_back(i);
  }
  // Erasing from the highest index down keeps the remaining, lower indices pointing at the points
  // they were recorded for.
  std::sort(near_repeats.begin(), near_repeats.end(), std::greater<>());
  for (std::size_t i : near_repeats) {
    if (i < points.size()) points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // create() would refuse these as well, but with another text. Asking here gives this message
  // precedence over the checks for count and finite values.
  if (has_duplicates(points)) return std::unexpected(std::string("Simple polygon has non-consecutive duplicate vertices"));
  return SimplePolygon::create(std::move(points), limit);
}

SimplePolygon polygon_from_rect(const Rect& r) { return rect_polygon(r, true); }

SimplePolygon polygon_from_rect_pole_on_demand(const Rect& r) { return rect_polygon(r, false); }

// The shape is const and the result is not stored, so each call on a pending polygon repeats the
// whole search. Keep the returned circle if it is needed more than once.
Circle pole_of(const SimplePolygon& shape) {
  if (!shape.pole_pending) return shape.pole;
  auto pole = pole_of_inaccessibility(shape, {});
  if (!pole) throw BrokenInvariant(pole.error());
  return *pole;
}

Point polygon_centroid(const SimplePolygon& shape) {
  const auto& pts = shape.points;
  const std::size_t n = pts.size();
  float sx = 0.0f;
  float sy = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = pts[i];
    const Point b = pts[i + 1 == n ? 0 : i + 1];
    const float cross = a.x * b.y - b.x * a.y;
    // Each edge spans a triangle with the origin; its doubled signed area weights the sum of its
    // end points. For the outline (0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2) sx is 8 + 3 + 2 +
    // 2 = 15 and the area is 3, so x = 15 / 18 = 5/6. The signs agree with the positive area
    // because the outline is counter-clockwise.
    sx += (a.x + b.x) * cross;
    sy += (a.y + b.y) * cross;
  }
  const float six_a = 6.0f * shape.area;
  return {sx / six_a, sy / six_a};
}

Edge polygon_edge(const SimplePolygon& shape, std::size_t i) {
  if (i >= shape.points.size()) {
    broken_invariant("edge index {} is beyond the outline of {} points", i, shape.points.size());
  }
  return shape.edge(i);
}

bool point_in_polygon(const SimplePolygon& shape, Point p) {
  const Rect& bb = shape.bbox;
  // A cheap refusal before the walk over the edges. Points exactly on the box's border go on to
  // the ray.
  if (p.x < bb.x_min || p.x > bb.x_max || p.y < bb.y_min || p.y > bb.y_max) return false;
  const RayCast ray(p, bb);
  std::size_t count = 0;
  const std::size_t n = shape.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (ray.counts(shape.edge(i))) ++count;
  }
  // Each counted crossing switches between inside and outside, so an odd count means inside.
  return count % 2 == 1;
}

bool entire_hazard_collision(const SimplePolygon& a, const SimplePolygon& b, bool exterior) {
  const auto disjoint = [](float larger_min, float smaller_max) {
    const FloatOrdering o = approx_cmp(larger_min, smaller_max);
    // Unordered arises when a bound is NaN; such boxes are treated as apart.
    return o == FloatOrdering::Greater || o == FloatOrdering::Unordered;
  };
  const auto at_most = [](float x, float y) {
    const FloatOrdering o = approx_cmp(x, y);
    return o == FloatOrdering::Less || o == FloatOrdering::Equal;
  };
  const Rect& ra = a.bbox;
  const Rect& rb = b.bbox;
  const auto surrounds = [&](const Rect& outer, const Rect& inner) {
    return at_most(outer.x_min, inner.x_min) && at_most(outer.y_min, inner.y_min) &&
           at_most(inner.x_max, outer.x_max) && at_most(inner.y_max, outer.y_max);
  };
  // Stays false when the boxes overlap but neither surrounds the other, as with x ranges 0 to 2
  // and 1 to 3: then neither outline can contain the other.
  bool base = false;
  if (disjoint(std::max(ra.x_min, rb.x_min), std::min(ra.x_max, rb.x_max)) ||
      disjoint(std::max(ra.y_min, rb.y_min), std::min(ra.y_max, rb.y_max))) {
    base = false;
  } else if (surrounds(rb, ra)) {
    // One inner point speaks for the whole outline, which holds as long as the two outlines do not
    // cross. When both boxes are equal this branch is taken, so the pole of a decides.
    base = point_in_polygon(b, pole_of(a).center);
  } else if (surrounds(ra, rb)) {
    base = point_in_polygon(a, pole_of(b).center);
  }
  return exterior ? !base : base;
}

SimplePolygon transformed_clone(const SimplePolygon& shape, const Transformation& t) {
  SimplePolygon out = shape;
  bool same_points = true;
  for (Point& p : out.points) {
    const Point moved = transform_point(t, p);
    // Compares bits and not values, because adding a +0 shift turns a -0 coordinate into +0, which
    // == would miss.
    same_points = same_points && std::bit_cast<std::uint64_t>(moved) == std::bit_cast<std::uint64_t>(p);
    p = moved;
  }
  // Under the identity a finite centre keeps its bits (a centre is never -0:
  // it is the middle of a cell of positive width), so when the points keep
  // theirs too the search on the new points gives the transformed pole.
  const bool identity = t.m[0] == 1.0f && t.m[1] == 0.0f && t.m[2] == 0.0f && t.m[3] == 0.0f && t.m[4] == 1.0f &&
                        t.m[5] == 0.0f;
  if (shape.pole_pending && !(identity && same_points)) {
    // Must come before the centre is transformed below: the pole is found on the source points and
    // then moved along with the rest.
    out.pole = pole_of(shape);
    out.pole_pending = false;
  }
  out.pole.center = transform_point(t, out.pole.center);
  // Hull indices need no change, as the points keep their order.
  if (out.surrogate) {
    for (Circle& c : out.surrogate->poles) c.center = transform_point(t, c.center);
    for (Edge& e : out.surrogate->piers) e = Edge{transform_point(t, e.start), transform_point(t, e.end)};
  }
  out.bbox = points_bbox(out.points);
  return out;
}

namespace {

// The same for both ends of a run of edges, one edge at a time.
void transform_edges(const Transformation& t, const Edge* src, Edge* dst, std::size_t n) noexcept {
  static_assert(sizeof(Edge) == 4 * sizeof(float));
  using F4 = float __attribute__((vector_size(16)));
  using I4 = std::int32_t __attribute__((vector_size(16)));
  const F4 a{t.m[0], t.m[3], t.m[0], t.m[3]};
  const F4 b{t.m[1], t.m[4], t.m[1], t.m[4]};
  const F4 c{t.m[2], t.m[5], t.m[2], t.m[5]};
  const I4 xs{0, 0, 2, 2};
  const I4 ys{1, 1, 3, 3};
  for (std::size_t i = 0; i < n; ++i) {
    F4 p;
    std::memcpy(&p, src + i, sizeof(p));
    const F4 r = a * __builtin_shuffle(p, xs) + b * __builtin_shuffle(p, ys) + c;
    std::memcpy(static_cast<void*>(dst + i), &r, sizeof(r));
  }
}

#if defined(__SSE2__)
// transform_point on two points (x0, y0, x1, y1) at once: (m0, m4) * (x, y) +
// (m1, m3) * (y, x), then + (m2, m5). The y row's two products are added the
// other way round, which gives the same sum, so every coordinate has its bits.
struct PairTransform {
  __m128 diagonal;
  __m128 cross;
  __m128 shift;

  explicit PairTransform(const Transformation& t) noexcept
      : diagonal(_mm_setr_ps(t.m[0], t.m[4], t.m[0], t.m[4])),
        cross(_mm_setr_ps(t.m[1], t.m[3], t.m[1], t.m[3])),
        shift(_mm_setr_ps(t.m[2], t.m[5], t.m[2], t.m[5])) {}

  __m128 operator()(__m128 p) const noexcept {
    // Gives (y0, x0, y1, x1), so that lane 0 becomes m0 * x0 + m1 * y0 + m2 and lane 1 becomes m4
    // * y0 + m3 * x0 + m5.
    const __m128 swapped = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(diagonal, p), _mm_mul_ps(cross, swapped)), shift);
  }
};

// Moves the eight bytes of a point as one double, with the upper lanes zeroed. No arithmetic is
// done on the double, so the bits stay as they are.
__m128 load_point(const Point& p) noexcept {
  return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p)));
}
// Writes just the eight bytes of the point, so a radius stored beside a centre is left alone.
void store_point(Point& p, __m128 v) noexcept { _mm_store_sd(reinterpret_cast<double*>(&p), _mm_castps_pd(v)); }

struct BoxBounds {
  float x_min;
  float y_min;
  float x_max;
  float y_max;
};

// Transforms every point and returns the bounds of their box: the points'
// minima and maxima taken one point after the other in order like points_bbox
// (minps and maxps pick like std::min and std::max, NaN and signed zeros
// included).
BoxBounds transform_points_with_box(const Transformation& t, std::span<const Point> src, std::span<Point> dst) {
  static_assert(sizeof(Point) == 2 * sizeof(float));
  const PairTransform transform(t);
  const std::size_t n = src.size();
  // Seeds both extremes. The loop transforms point 0 again, and folding it in a second time
  // changes nothing.
  const __m128 first = transform(load_point(src[0]));
  __m128 lo = first;
  __m128 hi = first;
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128 both = transform(_mm_loadu_ps(&src[i].x));
    _mm_storeu_ps(&dst[i].x, both);
    const __m128 second = _mm_movehl_ps(both, both);
    // The inner call folds the first point of the pair and the outer one the second, which keeps
    // the point order that decides between -0 and +0.
    lo = _mm_min_ps(second, _mm_min_ps(both, lo));
    hi = _mm_max_ps(second, _mm_max_ps(both, hi));
  }
  if (i < n) {
    const __m128 last = transform(load_point(src[i]));
    store_point(dst[i], last);
    lo = _mm_min_ps(last, lo);
    hi = _mm_max_ps(last, hi);
  }
  alignas(16) float l[4];
  alignas(16) float h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  return BoxBounds{l[0], l[1], h[0], h[1]};
}

// The poles' centres, two at a time.
void transform_centres(const Transformation& t, std::span<const Circle> src, std::span<Circle> dst) {
  const PairTransform transform(t);
  const std::size_t n = src.size();
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // Centres are not contiguous in memory because each circle also holds a radius, so the two
    // halves of the register are loaded separately.
    const __m128 both = _mm_loadh_pi(load_point(src[i].center), reinterpret_cast<const __m64*>(&src[i + 1].center));
    const __m128 moved = transform(both);
    store_point(dst[i].center, moved);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&dst[i + 1].center), moved);
  }
  if (i < n) dst[i].center = transform_point(t, src[i].center);
}
#endif

}  // namespace

void transform_shape_into(SimplePolygon& dest, const SimplePolygon& src, const Transformation& t) {
  // The shorter list sets the count, so neither vector is overrun when the sizes differ.
  const std::size_t n = std::min(dest.points.size(), src.points.size());
#if defined(__SSE2__)
  // The box comes with the points when every point of dest is rewritten.
  const bool box_with_points = n == dest.points.size() && n > 0;
  BoxBounds box{};
  if (box_with_points) {
    box = transform_points_with_box(t, std::span(src.points).first(n), std::span(dest.points).first(n));
  } else {
    for (std::size_t i = 0; i < n; ++i) dest.points[i] = transform_point(t, src.points[i]);
  }
#else
  for (std::size_t i = 0; i < n; ++i) dest.points[i] = transform_point(t, src.points[i]);
#endif
  // Searched on the source when pending, so dest always ends up with a settled pole.
  const Circle pole = pole_of(src);
  dest.pole = Circle{transform_point(t, pole.center), pole.radius};
  dest.pole_pending = false;
  if (dest.surrogate) {
    if (!src.surrogate) throw BrokenInvariant("surrogate not generated");
    auto& dp = dest.surrogate->poles;
    const auto& sp = src.surrogate->poles;
#if defined(__SSE2__)
    const std::size_t np = std::min(dp.size(), sp.size());
    // Only centres are written; the radii are those dest already holds, which is why dest must
    // stem from the same shape.
    transform_centres(t, std::span(sp).first(np), std::span(dp).first(np));
#else
    for (std::size_t i = 0; i < std::min(dp.size(), sp.size()); ++i) dp[i].center = transform_point(t, sp[i].center);
#endif
    auto& de = dest.surrogate->piers;
    const auto& se = src.surrogate->piers;
    transform_edges(t, se.data(), de.data(), std::min(de.size(), se.size()));
  }
#if defined(__SSE2__)
  dest.bbox = box_with_points ? Rect::from_valid(box.x_min, box.y_min, box.x_max, box.y_max) : points_bbox(dest.points);
#else
  dest.bbox = points_bbox(dest.points);
#endif
}

}  // namespace colvane
