/*
 * Checks how polygons are built, refused, queried and moved, along with the poles, surrogates and
 * hulls they depend on. The fast paths are held against plain references written out here: a ray
 * test without shortcuts, a box folded point by point, and transform_point applied to single
 * points. Where signed zeros matter the comparison is on bits, because == cannot tell -0 from +0.
 * The random outlines use a fixed generator seed, so the draws repeat from run to run.
 */
#include "geometry/simple_polygon.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/convex_hull.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/pole.hpp"
#include "test_support/allocation_counter.hpp"

namespace colvane {
namespace {

// A refusal is reported as a failure with its text, and an empty polygon is returned so that the
// calling test can carry on.
SimplePolygon make(std::vector<Point> pts) {
  auto s = SimplePolygon::create(std::move(pts));
  EXPECT_TRUE(s.has_value()) << (s ? "" : s.error());
  return s ? std::move(*s) : SimplePolygon{};
}

SimplePolygon square(float x0, float y0, float side) {
  return polygon_from_rect(Rect{x0, y0, x0 + side, y0 + side});
}

TEST(SimplePolygonCreate, UnitSquareInEitherOrientationIsTheSameCounterClockwisePolygon) {
  const SimplePolygon ccw = make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const SimplePolygon cw = make({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  // The second list is the first one backwards, and create() reverses a clockwise list as a whole,
  // so even the starting vertex agrees.
  EXPECT_EQ(ccw.points, cw.points);
  EXPECT_EQ(ccw.points, (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(ccw.area, 1.0f);
  EXPECT_EQ(cw.area, 1.0f);
  EXPECT_EQ(ccw.bbox, (Rect{0, 0, 1, 1}));
  // The farthest pair are opposite corners, one unit apart in x and in y.
  EXPECT_FLOAT_EQ(ccw.diameter, std::sqrt(2.0f));
  EXPECT_EQ(ccw.pole.center, (Point{0.5f, 0.5f}));
  EXPECT_EQ(ccw.pole.radius, 0.5f);
  // Building a polygon does not make a surrogate; that takes a separate generate_surrogate call.
  EXPECT_FALSE(ccw.surrogate.has_value());
}

TEST(SimplePolygonCreate, RefusalTexts) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    const char* text;
  };
  // The bow tie's edges 0 and 2 meet at (0.5, 0.5). The collinear triangle has no non-adjacent
  // edges to test, so it reaches the area check, where -1 - 3 + 4 gives exactly 0. In the touching
  // case the vertex (2, 0) lies on edge 0 and belongs to edges 3 and 4, so the first pair is 0 and
  // 3.
  const Case cases[] = {
      {"bow tie",
       {{0, 0}, {1, 1}, {1, 0}, {0, 1}},
       "Simple polygon contains intersecting edges 0 and 2: [Point(0.0, 0.0), Point(1.0, 1.0), Point(1.0, 0.0), "
       "Point(0.0, 1.0)]"},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}}, "Simple polygon has no area: [Point(0.0, 0.0), Point(1.0, 1.0), Point(2.0, 2.0)]"},
      {"duplicate before any edge test (this list also crosses itself)",
       {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {1, 1}},
       "Simple polygon should not contain duplicate points: [Point(0.0, 0.0), Point(1.0, 1.0), Point(1.0, 0.0), "
       "Point(0.0, 1.0), Point(1.0, 1.0)]"},
      {"signed zeros are duplicates",
       {{0, 0}, {1, 0}, {-0.0f, 0}},
       "Simple polygon should not contain duplicate points: [Point(0.0, 0.0), Point(1.0, 0.0), Point(-0.0, 0.0)]"},
      {"vertex touching a non-adjacent edge",
       {{0, 0}, {4, 0}, {4, 4}, {3, 4}, {2, 0}, {1, 4}, {0, 4}},
       "Simple polygon contains intersecting edges 0 and 3: [Point(0.0, 0.0), Point(4.0, 0.0), Point(4.0, 4.0), "
       "Point(3.0, 4.0), Point(2.0, 0.0), Point(1.0, 4.0), Point(0.0, 4.0)]"},
      {"two points", {{0, 0}, {1, 1}}, "Simple polygon must have at least 3 points: [Point(0.0, 0.0), Point(1.0, 1.0)]"},
      {"not finite",
       {{0, 0}, {1, 0}, {std::nanf(""), 1}},
       "Simple polygon has non-finite coordinates: [Point(0.0, 0.0), Point(1.0, 0.0), Point(NaN, 1.0)]"},
  };
  for (const auto& c : cases) {
    auto s = SimplePolygon::create(c.points);
    // Leaves the test at the first list that is accepted, since there would be no error text to
    // read.
    ASSERT_FALSE(s.has_value()) << c.what;
    EXPECT_EQ(s.error(), c.text) << c.what;
  }
}

TEST(SimplePolygonCreate, FirstCrossingPairIsLexicographic) {
  // A zig-zag whose last edge crosses several earlier ones: the fast proof
  // finds some crossing, the message still names the first pair.
  auto s = SimplePolygon::create({{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 2}, {10, 2}, {10, 3}, {5, -1}});
  ASSERT_FALSE(s.has_value());
  // Edge 6 runs from (10, 3) to (5, -1) and cuts the lines y = 0, 1 and 2 at x = 6.25, 7.5 and
  // 8.75, so it crosses edges 0, 2 and 4. The pair 0 and 6 comes first. Only the start of the text
  // is compared, as the point list follows it.
  EXPECT_TRUE(s.error().starts_with("Simple polygon contains intersecting edges 0 and 6:")) << s.error();
}

TEST(PolygonFromPoints, CleansRepeatsAndRefusesDistantOnes) {
  const std::vector<Point> plain{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The fifth point repeats the first exactly and is popped before anything else is looked at.
  auto closed = polygon_from_points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->points, plain);
  // Points 1 and 2 are equal, so index 1 is erased and the plain square remains.
  auto doubled = polygon_from_points({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(doubled.has_value());
  EXPECT_EQ(doubled->points, plain);
  auto nearly = polygon_from_points({{0, 0}, {1, 0}, {1.0000001f, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(nearly.has_value());
  // The later of two close points is kept, here the one with x = 1.0000001, so the result differs
  // slightly from the plain square and just the count is compared.
  EXPECT_EQ(nearly->points.size(), 4u);
  // The two (1, 1) entries sit at indices 2 and 5 with different neighbours, so the clean-up
  // leaves both and the list is refused.
  auto distant = polygon_from_points({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}});
  ASSERT_FALSE(distant.has_value());
  EXPECT_EQ(distant.error(), "Simple polygon has non-consecutive duplicate vertices");
}

TEST(Poles, RectangleCentreAndThinSliverFailure) {
  const SimplePolygon r = polygon_from_rect(Rect{0, 0, 2, 1});
  // A circle of radius 0.5 fits anywhere along y = 0.5 from x = 0.5 to 1.5. The search is expected
  // to settle near the middle of that line.
  EXPECT_NEAR(r.pole.center.x, 1.0f, 1e-3f);
  EXPECT_NEAR(r.pole.center.y, 0.5f, 1e-6f);
  EXPECT_NEAR(r.pole.radius, 0.5f, 1e-3f);
  // A V of two strokes 1e-4 wide: no cell centre of the 10-level grid
  // (cells of about 1 unit) falls inside it.
  auto sliver = SimplePolygon::create(
      {{0, 1000}, {500, 0}, {1000, 1000}, {999.9999f, 1000}, {500, 0.0002f}, {0.0001f, 1000}});
  // The outline has no duplicates or crossings and a non-zero area, so this refusal comes from the
  // pole search, whose text create() passes on unchanged.
  ASSERT_FALSE(sliver.has_value());
  EXPECT_EQ(sliver.error(),
            "no pole found with 10 levels of recursion. Please check the input shape: [Point(0.0, 1000.0), "
            "Point(500.0, 0.0), Point(1000.0, 1000.0), Point(999.9999, 1000.0), Point(500.0, 0.0002), "
            "Point(0.0001, 1000.0)]");
}

// Asks for a second pole with the first one passed in as taken, then checks that the two circles
// do not overlap, are not far apart and that the second has a useful size.
TEST(Poles, ExistingPolesAreAvoided) {
  const SimplePolygon r = polygon_from_rect(Rect{0, 0, 2, 1});
  const Circle first = r.pole;
  auto second = pole_of_inaccessibility(r, std::span<const Circle>(&first, 1));
  ASSERT_TRUE(second.has_value());
  EXPECT_LE(std::sqrt(squared_distance(second->center, first.center)) + 1e-4f,
            first.radius + second->radius + 1.0f);
  // The centres must be at least the sum of the radii apart; the 1e-4 allows for rounding.
  EXPECT_GE(std::sqrt(squared_distance(second->center, first.center)) + 1e-4f, first.radius + second->radius);
  // The largest circle left in a corner touches two sides and the first pole, which gives a radius
  // of 2 - sqrt(3), about 0.27. The bound of 0.1 leaves room for a coarse search.
  EXPECT_GT(second->radius, 0.1f);
}

TEST(PolygonQueries, PointInPolygonAndCentroid) {
  const SimplePolygon diamond = make({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  // The corner (1, 0) belongs to edges 0 and 1. Edge 0 has its other end below the ray and counts,
  // edge 1 has it above and does not, so the total is 1 and the point is inside.
  EXPECT_TRUE(point_in_polygon(diamond, {-0.5f, 0.0f}));  // the ray runs through the corner (1, 0)
  EXPECT_TRUE(point_in_polygon(diamond, {0.0f, 0.5f}));
  // Inside the box but beyond the slanted edge, so the ray itself has to reject it.
  EXPECT_FALSE(point_in_polygon(diamond, {0.9f, 0.9f}));
  EXPECT_FALSE(point_in_polygon(diamond, {5.0f, 0.0f}));  // outside the box
  const SimplePolygon l = make({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  // Three edges touch the ray. The edge up to (2, 1) comes from below and counts once, the level
  // edge has both ends on the ray and adds nothing, and the edge from (1, 1) goes upward and adds
  // nothing.
  EXPECT_TRUE(point_in_polygon(l, {0.5f, 1.0f}));  // the ray runs along the edge y = 1
  EXPECT_FALSE(point_in_polygon(l, {1.5f, 1.5f}));
  const Point c = polygon_centroid(l);
  // The shape is three unit squares with centres at x = 0.5, 1.5 and 0.5, whose mean is 2.5 / 3 =
  // 5/6. It is symmetric about y = x, so y is the same.
  EXPECT_NEAR(c.x, 5.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(c.y, 5.0f / 6.0f, 1e-6f);
}

// The ray rules without any shortcut, to check the fast path of point_in_polygon.
bool reference_point_in_polygon(const SimplePolygon& s, Point p) {
  const Rect& bb = s.bbox;
  if (p.x < bb.x_min || p.x > bb.x_max || p.y < bb.y_min || p.y > bb.y_max) return false;
  // The ray ends one box width beyond the right side, so its far end cannot lie on an edge. For a
  // box from 0 to 10 it ends at 20.
  const Edge ray{p, {2.0f * bb.x_max - bb.x_min, p.y}};
  const auto near = [](float a, float b) { return approx_eq(4, a, b, geometry_epsilon); };
  // A vertex is on the ray when it has the point's height within tolerance and lies clearly to its
  // right; one that coincides with the point does not qualify.
  const auto on_ray = [&](Point q) { return near(q.y, p.y) && !near(q.x, p.x) && q.x > p.x; };
  int count = 0;
  for (std::size_t i = 0; i < s.n_points(); ++i) {
    const Edge e = s.edge(i);
    // The branches exclude one another, so an edge counts once at most. An edge with an end on the
    // ray is judged solely by whether its other end is clearly below, and the plain crossing test
    // is left for edges that have neither end on it.
    if (on_ray(e.start)) {
      count += (!near(e.end.y, p.y) && e.end.y < p.y) ? 1 : 0;
    } else if (on_ray(e.end)) {
      count += (!near(e.start.y, p.y) && e.start.y < p.y) ? 1 : 0;
    } else if (edges_cross(ray, e)) {
      ++count;
    }
  }
  return count % 2 == 1;
}

TEST(PolygonQueries, PointInPolygonAgreesWithThePlainRules) {
  // The fixed seed gives the same sequence of draws on each run.
  std::mt19937 rng(8102);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 40; ++round) {
    std::vector<Point> pts;
    // Gives 5 to 34 vertices, starting again at 5 after thirty rounds.
    const int n = 5 + round % 30;
    // Alternates small and large coordinates, since the absolute and the relative part of the
    // tolerance matter at different sizes.
    const float scale = round % 2 == 0 ? 1.0f : 3000.0f;
    for (int j = 0; j < n; ++j) {
      // Each vertex strays at most half a step from its slot, so the angles keep rising and the
      // outline winds once around the origin. Without the snapping below it would not cross
      // itself.
      const float a = 6.2831853f * (static_cast<float>(j) + 0.5f * unit(rng)) / static_cast<float>(n);
      const float r = scale * (0.4f + unit(rng));
      // Snap some coordinates to a grid so rays meet vertices exactly.
      const float x = r * std::cos(a);
      const float y = j % 3 == 0 ? std::round(r * std::sin(a)) : r * std::sin(a);
      pts.push_back({x, y});
    }
    auto s = SimplePolygon::create(pts);
    // Snapping can make edges meet or leave an outline without a pole. Such outlines are skipped,
    // as only the queries are under test.
    if (!s) continue;
    for (int k = 0; k < 400; ++k) {
      // The point is drawn from inside the box, so the early box rejection does not hide the ray
      // counting.
      Point p{s->bbox.x_min + unit(rng) * s->bbox.width(), s->bbox.y_min + unit(rng) * s->bbox.height()};
      // Puts the ray exactly at a vertex's height, where the special vertex rules decide. The next
      // line moves it one float above vertex 0, which is still close enough to matter for the
      // tolerance.
      if (k % 4 == 0) p.y = s->points[static_cast<std::size_t>(k) % s->n_points()].y;  // through a vertex
      if (k % 8 == 1) p.y = std::nextafter(s->points[0].y, 1e30f);                      // just beside one
      EXPECT_EQ(point_in_polygon(*s, p), reference_point_in_polygon(*s, p)) << round << " " << k;
    }
  }
}

TEST(PolygonQueries, EntireHazardCollision) {
  const SimplePolygon big = square(0, 0, 10);
  const SimplePolygon small = square(1, 1, 1);
  // The small box lies within the big one, so the small square's pole centre (1.5, 1.5) is looked
  // up in the big square. Swapping the arguments takes the other branch with the same answer.
  EXPECT_TRUE(entire_hazard_collision(small, big, false));
  EXPECT_TRUE(entire_hazard_collision(big, small, false));
  EXPECT_FALSE(entire_hazard_collision(small, big, true));
  const SimplePolygon a = square(0, 0, 2);
  const SimplePolygon b = square(1, 1, 2);
  // The boxes overlap from 1 to 2 on both axes but neither surrounds the other, so this is not
  // containment even though the outlines cross.
  EXPECT_FALSE(entire_hazard_collision(a, b, false));
  const SimplePolygon far = square(20, 20, 1);
  EXPECT_FALSE(entire_hazard_collision(far, big, false));
  EXPECT_TRUE(entire_hazard_collision(far, big, true));  // outside an exterior collides
}

// Replays the stopping rule from the finished pole list, so the test depends on the rule and not
// on a fixed number of poles.
TEST(Surrogate, SquareStopsByTheCoverageRule) {
  SimplePolygon s = square(0, 0, 1);
  ASSERT_TRUE(generate_surrogate(s, standard_sp_surrogate_config).has_value());
  const SPSurrogate& sur = *s.surrogate;
  ASSERT_GE(sur.poles.size(), 2u);
  // The surrogate starts from the pole the polygon already has.
  EXPECT_EQ(sur.poles[0], s.pole);
  EXPECT_EQ(sur.poles[0].radius, 0.5f);
  // Replay the rule: no earlier count stops, the final one does.
  const float pi = 3.1415927f;
  float covered = 0.0f;
  // More poles lower the coverage needed: over 0.9 from 8 poles on, over 0.8 from 16 on, and at 64
  // the count alone is enough.
  const auto stops = [](std::size_t n, float coverage) {
    return (n >= 8 && coverage > 0.9f) || (n >= 16 && coverage > 0.8f) || n >= 64;
  };
  for (std::size_t n = 1; n <= sur.poles.size(); ++n) {
    // Adds up the circle areas; on the unit square the first pole alone covers pi * 0.25, about
    // 0.785.
    covered += pi * sur.poles[n - 1].radius * sur.poles[n - 1].radius;
    if (n >= 2) {
      // The rule must hold at the final count and at none before it, which catches stopping too
      // late as well as too early.
      EXPECT_EQ(stops(n, covered / s.area), n == sur.poles.size()) << n;
    }
  }
  EXPECT_EQ(sur.hull_indices, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(sur.hull_area, 1.0f);
  EXPECT_TRUE(sur.piers.empty());
  // A second call with the same configuration changes nothing.
  const auto before = sur.poles;
  ASSERT_TRUE(generate_surrogate(s, standard_sp_surrogate_config).has_value());
  EXPECT_EQ(s.surrogate->poles, before);
}

TEST(ConvexHull, EqualXAndCollinearPoints) {
  const std::vector<Point> pts{{0, 2}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1}};
  // (1, 0) and (2, 1) lie on hull sides and (1, 1) lies inside, so just the four corners remain.
  EXPECT_EQ(convex_hull(pts), (std::vector<Point>{{0, 2}, {0, 0}, {2, 0}, {2, 2}}));
  std::vector<Point> many;  // more than 20 points: the other sort, same result
  // Fills a grid of 3 columns and 10 rows, x from 0 to 2 and y from 0 to 9, with many equal x
  // values.
  for (int i = 0; i < 30; ++i) many.push_back({static_cast<float>(i % 3), static_cast<float>(i / 3)});
  EXPECT_EQ(convex_hull(many), (std::vector<Point>{{0, 0}, {2, 0}, {2, 9}, {0, 9}}));
  EXPECT_EQ(hull_area(convex_hull(pts)), 4.0f);
}

// Exact comparisons are used for the values a clone copies, and tolerances for the box, which is
// computed anew from rotated points.
TEST(Transforming, CloneKeepsDerivedValuesAndIntoDoesNotAllocate) {
  SimplePolygon s = make({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}});
  ASSERT_TRUE(generate_surrogate(s, standard_sp_surrogate_config).has_value());
  const Transformation t = transformation_from_d(DTransformation{10.0f, -5.0f, std::numbers::pi_v<float> / 2});
  const SimplePolygon c = transformed_clone(s, t);
  EXPECT_EQ(c.area, s.area);
  EXPECT_EQ(c.diameter, s.diameter);
  EXPECT_EQ(c.pole.radius, s.pole.radius);
  EXPECT_EQ(c.surrogate->hull_indices, s.surrogate->hull_indices);
  EXPECT_EQ(c.surrogate->hull_area, s.surrogate->hull_area);
  ASSERT_EQ(c.surrogate->poles.size(), s.surrogate->poles.size());
  EXPECT_EQ(c.surrogate->poles[1].center, transform_point(t, s.surrogate->poles[1].center));
  // A quarter turn and the shift send (x, y) to (10 - y, x - 5). With x from 0 to 3 and y from 0
  // to 2 the box runs from 8 to 10 and from -5 to -2.
  EXPECT_NEAR(c.bbox.x_min, 8.0f, 1e-5f);
  EXPECT_NEAR(c.bbox.x_max, 10.0f, 1e-5f);
  EXPECT_NEAR(c.bbox.y_min, -5.0f, 1e-5f);
  EXPECT_NEAR(c.bbox.y_max, -2.0f, 1e-5f);

  SimplePolygon dest = s;
  const Transformation t2 = transformation_from_d(DTransformation{1.0f, 2.0f, 0.3f});
  // Run once before the scope opens, so the counted call starts from a destination that has
  // already been rewritten.
  transform_shape_into(dest, s, t);
  test::AllocationScope scope;
  transform_shape_into(dest, s, t2);
  EXPECT_EQ(scope.count(), 0u);
  const SimplePolygon expected = transformed_clone(s, t2);
  // dest held the placement under t before, so agreeing with a fresh clone shows that moves start
  // from the source and do not add up.
  EXPECT_EQ(dest.points, expected.points);
  EXPECT_EQ(dest.bbox, expected.bbox);
  EXPECT_EQ(dest.surrogate->poles, expected.surrogate->poles);

  SimplePolygon bare = make({{0, 0}, {1, 0}, {0, 1}});
  SimplePolygon with = bare;
  ASSERT_TRUE(generate_surrogate(with, standard_sp_surrogate_config).has_value());
  // The inner try reads the message and then throws again, because EXPECT_THROW needs to see the
  // exception leave the block.
  EXPECT_THROW(
      {
        try {
          transform_shape_into(with, bare, t);
        } catch (const BrokenInvariant& e) {
          EXPECT_EQ(e.message(), "surrogate not generated");
          throw;
        }
      },
      BrokenInvariant);
}

// transform_shape_into works on runs of points, poles and piers at once;
// every coordinate must keep the bits of transform_point on its own, for
// odd and even counts alike.
TEST(Transforming, IntoGivesTheBitsOfTransformPointForEveryCount) {
  // Compares the raw bits, since == would accept -0 for +0.
  const auto bits_of = [](Point p) {
    return std::array<std::uint32_t, 2>{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y)};
  };
  const std::vector<std::vector<Point>> outlines = {
      {{0, 0}, {1, 0}, {0, 1}},
      {{0.1f, 0.3f}, {2.7f, 0.2f}, {2.9f, 1.7f}, {0.3f, 1.9f}},
      {{0, 0}, {3, 0}, {3.3f, 1.1f}, {1.7f, 2.9f}, {-0.4f, 1.3f}},
      {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}},
  };
  // Covers a quarter turn, values that are not exact in binary, a shift by negative zero and a
  // large shift with a small one.
  const std::vector<DTransformation> moves = {
      {10.0f, -5.0f, std::numbers::pi_v<float> / 2}, {1.0f / 3.0f, 7.77f, 0.3f}, {-0.0f, -0.0f, 0.0f}, {123.456f, 0.001f, 5.9f}};
  for (const std::vector<Point>& outline : outlines) {
    SimplePolygon src = make(outline);
    ASSERT_TRUE(generate_surrogate(src, standard_sp_surrogate_config).has_value());
    // Every pole count down to one, and piers added so that their count varies too.
    for (std::size_t poles = src.surrogate->poles.size(); poles >= 1; --poles) {
      SimplePolygon s = src;
      s.surrogate->poles.resize(poles);
      s.surrogate->piers.clear();
      // Each pier joins an outline vertex to a pole centre. The lines have no geometric meaning;
      // they just give as many piers as poles, with varied coordinates.
      for (std::size_t k = 0; k < poles; ++k) s.surrogate->piers.push_back(Edge{outline[k % outline.size()], s.surrogate->poles[k].center});
      for (const DTransformation& d : moves) {
        SCOPED_TRACE(testing::Message() << outline.size() << " points, " << poles << " poles, move " << d.tx);
        const Transformation t = transformation_from_d(d);
        SimplePolygon dest = s;
        transform_shape_into(dest, s, t);
        for (std::size_t i = 0; i < s.points.size(); ++i) EXPECT_EQ(bits_of(dest.points[i]), bits_of(transform_point(t, s.points[i]))) << i;
        for (std::size_t i = 0; i < poles; ++i) {
          EXPECT_EQ(bits_of(dest.surrogate->poles[i].center), bits_of(transform_point(t, s.surrogate->poles[i].center))) << i;
          EXPECT_EQ(bits_of(dest.surrogate->piers[i].start), bits_of(transform_point(t, s.surrogate->piers[i].start))) << i;
          EXPECT_EQ(bits_of(dest.surrogate->piers[i].end), bits_of(transform_point(t, s.surrogate->piers[i].end))) << i;
        }
      }
    }
  }
}

TEST(Transforming, IntoGivesTheBitsOfEachPointTransformedAndTheirBoxInOrder) {
  // Outlines of 3 to 9 points (and their poles), under turns, a plain shift
  // and a shift by -0 that keeps -0 and +0 apart, so the box must take the
  // first of two equal zeros like points_bbox does.
  const float z = -0.0f;
  const std::vector<std::vector<Point>> outlines = {
      {{0, 0}, {1, 0}, {z, 1}},
      {{z, 0}, {1, 0}, {1, 1}, {0, 1}},
      {{0, 0}, {2, z}, {2, 1}, {1, 2}, {z, 1}},
      {{z, z}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}},
      {{0, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 3}, {1, 3}, {z, 2}},
      {{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 2}, {4, 2}, {4, 3}, {z, 3}},
      {{0, 1}, {1, z}, {2, 0}, {3, 0.5f}, {4, 2}, {3, 3}, {2, 3.5f}, {1, 3}, {0.5f, 2}},
  };
  std::vector<Transformation> moves = {transformation_from_d(DTransformation{10.0f, -5.0f, 0.3f}),
                                       transformation_from_d(DTransformation{-2.5f, 7.0f, 2.9f}),
                                       transformation_from_d(DTransformation{0.0f, 0.0f, 0.0f})};
  // With the off-diagonal terms and the shift at -0, the values added to a -0 coordinate are -0
  // too when the other coordinate is positive, and the sum stays -0. A +0 among them would turn it
  // into +0 and hide the order in which the box was folded.
  Transformation negative_zero_shift;
  negative_zero_shift.m[2] = z;
  negative_zero_shift.m[5] = z;
  negative_zero_shift.m[1] = z;
  negative_zero_shift.m[3] = z;
  moves.push_back(negative_zero_shift);
  const auto point_bits = [](const std::vector<Point>& pts) {
    std::vector<std::uint64_t> out;
    for (const Point& p : pts) out.push_back(std::bit_cast<std::uint64_t>(p));
    return out;
  };
  const auto rect_bits = [](const Rect& r) { return std::bit_cast<std::array<std::uint32_t, 4>>(r); };
  for (const auto& pts : outlines) {
    SimplePolygon s = make(pts);
    ASSERT_TRUE(generate_surrogate(s, standard_sp_surrogate_config).has_value());
    for (const Transformation& t : moves) {
      SimplePolygon into = s;
      transform_shape_into(into, s, t);
      std::vector<Point> expected;
      // Starts from s.points and not from pts, because create() may have reversed the list. The
      // expected box then comes from points_bbox on separately transformed points, which checks
      // the combined pass against two simple ones.
      for (const Point& p : s.points) expected.push_back(transform_point(t, p));
      EXPECT_EQ(point_bits(into.points), point_bits(expected)) << pts.size() << " points";
      EXPECT_EQ(rect_bits(into.bbox), rect_bits(points_bbox(expected))) << pts.size() << " points";
      ASSERT_EQ(into.surrogate->poles.size(), s.surrogate->poles.size());
      for (std::size_t i = 0; i < s.surrogate->poles.size(); ++i) {
        const Point c = transform_point(t, s.surrogate->poles[i].center);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(into.surrogate->poles[i].center), std::bit_cast<std::uint64_t>(c))
            << pts.size() << " points, pole " << i;
      }
    }
  }
}

// The box of a run of points is the first of each tied extreme, in order:
// -0 and +0 compare equal, so which one the box keeps shows the order.
TEST(PointsBbox, KeepsTheFirstOfTiedExtremesForAnyCount) {
  // std::min and std::max return their first argument on a tie, so the running value stays and the
  // earliest of equal extremes wins.
  const auto reference = [](const std::vector<Point>& pts) {
    float x_min = pts[0].x;
    float x_max = pts[0].x;
    float y_min = pts[0].y;
    float y_max = pts[0].y;
    for (const Point& p : pts) {
      x_min = std::min(x_min, p.x);
      x_max = std::max(x_max, p.x);
      y_min = std::min(y_min, p.y);
      y_max = std::max(y_max, p.y);
    }
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(x_min), std::bit_cast<std::uint32_t>(y_min),
                                        std::bit_cast<std::uint32_t>(x_max), std::bit_cast<std::uint32_t>(y_max)};
  };
  // The lists hold 3 to 7 points, so both even and odd counts occur. In the first one x_min stays
  // -0, as that comes before +0, while y_min stays +0 for the same reason.
  const std::vector<std::vector<Point>> cases = {
      {{-0.0f, 1}, {0.0f, 0}, {1, -0.0f}},
      {{0.0f, 1}, {-0.0f, 0.0f}, {-1, -0.0f}, {-1, 2}},
      {{1, 1}, {0.0f, -0.0f}, {-0.0f, 0.0f}, {2, 3}, {0.0f, 1}},
      {{3, 0.0f}, {0.0f, 5}, {-0.0f, -0.0f}, {0.0f, 0.0f}, {3, 5}, {-0.0f, 5}},
      {{-0.0f, -0.0f}, {2, 0.0f}, {0.0f, 2}, {-0.0f, 2}, {2, 2}, {0.0f, -0.0f}, {1, 1}},
      {{0.25f, 0.5f}, {-3.5f, 7.0f}, {1e-30f, -1e30f}, {-1e-30f, 6.0f}},
  };
  for (const std::vector<Point>& pts : cases) {
    SCOPED_TRACE(pts.size());
    const Rect b = points_bbox(pts);
    const std::array<std::uint32_t, 4> got{std::bit_cast<std::uint32_t>(b.x_min), std::bit_cast<std::uint32_t>(b.y_min),
                                           std::bit_cast<std::uint32_t>(b.x_max), std::bit_cast<std::uint32_t>(b.y_max)};
    EXPECT_EQ(got, reference(pts));
  }
}

// The circle's bits, so that -0 and +0 or two NaNs are told apart.
std::array<std::uint32_t, 3> bits(const Circle& c) {
  return {std::bit_cast<std::uint32_t>(c.center.x), std::bit_cast<std::uint32_t>(c.center.y),
          std::bit_cast<std::uint32_t>(c.radius)};
}

TEST(PoleOnDemand, EveryReadGivesTheBitsOfTheSearchAtCreation) {
  // Squares, long thin strips either way and boxes off the origin: the thin
  // ones have a whole line of centres tied for the pole.
  const std::vector<Rect> rects = {
      {0, 0, 1, 1}, {0, 0, 12.2522306f, 40}, {0, 0, 35.4116211f, 38}, {0, 0, 40, 2.5f}, {-5, -2, 7.25f, 1.5f},
      {0.001f, 0, 0.0035f, 0.07f},
  };
  const Transformation identity = transformation_from_d(DTransformation{0.0f, 0.0f, 0.0f});
  const Transformation moved = transformation_from_d(DTransformation{3.0f, -1.5f, 0.7f});
  for (const Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r.x_min << " " << r.y_min << " " << r.x_max << " " << r.y_max);
    const SimplePolygon eager = polygon_from_rect(r);
    const SimplePolygon lazy = polygon_from_rect_pole_on_demand(r);
    EXPECT_FALSE(eager.pole_pending);
    EXPECT_TRUE(lazy.pole_pending);
    EXPECT_EQ(lazy.points, eager.points);
    EXPECT_EQ(lazy.bbox, eager.bbox);
    EXPECT_EQ(lazy.area, eager.area);
    EXPECT_EQ(lazy.diameter, eager.diameter);
    // lazy is const and stays pending, so this search runs on its own and is compared with the
    // circle stored by the eager polygon.
    EXPECT_EQ(bits(pole_of(lazy)), bits(eager.pole));

    // The identity keeps it pending, any other placement searches it first.
    const SimplePolygon same = transformed_clone(lazy, identity);
    // The corner coordinates keep their bits under the identity, which is the one case where
    // transformed_clone may put the search off.
    EXPECT_TRUE(same.pole_pending);
    EXPECT_EQ(bits(pole_of(same)), bits(transformed_clone(eager, identity).pole));
    const SimplePolygon other = transformed_clone(lazy, moved);
    EXPECT_FALSE(other.pole_pending);
    // The pending pole is searched on the unmoved rectangle and then transformed. Searching the
    // turned outline instead could settle on another of the tied centres.
    EXPECT_EQ(bits(other.pole), bits(transformed_clone(eager, moved).pole));
    // Starts as a pending copy, which shows that the rewrite fills in the pole and clears the
    // flag.
    SimplePolygon into = lazy;
    transform_shape_into(into, lazy, moved);
    EXPECT_FALSE(into.pole_pending);
    EXPECT_EQ(bits(into.pole), bits(other.pole));

    // An outline around the whole box is judged by the box's pole.
    const float pad = r.x_max - r.x_min + r.y_max - r.y_min;
    const SimplePolygon around =
        polygon_from_rect(Rect{r.x_min - pad, r.y_min - pad, r.x_max + pad, r.y_max + pad});
    EXPECT_TRUE(entire_hazard_collision(lazy, around, false));
    // Same containment with the arguments swapped, so the pole of the second shape is the pending
    // one. For an exterior the answer is negated, and lying inside is no collision.
    EXPECT_FALSE(entire_hazard_collision(around, lazy, true));
  }
}

}  // namespace
}  // namespace colvane
