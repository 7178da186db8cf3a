/*
 * Pins down the exact results of the geometry primitives, mostly through tables whose rows are run
 * in one loop. The tolerant float comparison comes first because the later geometry builds on
 * floats, then the text form that the refusal messages embed. Construction is checked through two
 * doors: create hands back an expected with an error text, from_valid throws BrokenInvariant, and
 * both must give the same words. The remaining tests compare points and rectangles with exact
 * equality, so their inputs are chosen to come out without rounding.
 */
#include "geometry/primitives.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/float_text.hpp"

namespace colvane {
namespace {

constexpr float eps = geometry_epsilon;
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// What a from_valid call refuses with ("" when it accepts).
template <class F>
std::string refusal_text(F&& f) {
  // Any exception other than BrokenInvariant escapes and fails the calling test. A refusal with an
  // empty message could not be told from acceptance.
  try {
    f();
  } catch (const BrokenInvariant& e) {
    return e.message();
  }
  return "";
}

// Moves n representable floats towards +inf, so the distance is exact whatever the magnitude of v.
float ulps_up(float v, int n) {
  for (int i = 0; i < n; ++i) v = std::nextafter(v, inf);
  return v;
}

TEST(ApproxEq, Table) {
  struct Case {
    const char* what;
    std::int32_t ulps;
    float a, b, epsilon;
    bool equal;
  };
  // Neighbouring floats near 1e30 are about 7.6e22 apart, so there the ulps count decides and the
  // epsilon has no effect.
  const float big = 1.0e30f;
  // The ulps rows measure distance between ordered integers, where +0 is 0 and -0 is -1. The
  // smallest positive float is then 1 and the smallest negative one -2, which gives the 3 in the
  // row that crosses zero. For the saturating rows, 2.0f is 2^30 and 0xBFFFFFFF is -2^30, so the
  // true distance 2^31 does not fit in an int32.
  const Case cases[] = {
      {"within epsilon", 4, 1.0f, 1.0000001f, eps, true},
      {"large, 4 apart", 4, big, ulps_up(big, 4), eps, true},
      {"large, 5 apart", 4, big, ulps_up(big, 5), eps, false},
      {"large, 4 apart reversed", 4, ulps_up(big, 4), big, eps, true},
      {"zero signs", 0, 0.0f, -0.0f, 0.0f, true},
      {"across zero by ulps (+0 and -0 map one apart)", 3, std::bit_cast<float>(0x00000001u), std::bit_cast<float>(0x80000001u), 0.0f, true},
      {"NaN itself", 4, nan, nan, eps, false},
      {"NaN and 1", 1000, nan, 1.0f, 1.0e9f, false},
      {"infinities", 0, inf, inf, 0.0f, true},
      {"zero ulps, no epsilon", 0, 1.0f, ulps_up(1.0f, 1), 0.0f, false},
      {"one percent", 0, 100.0f, 100.9f, 1.0f, true},
      // Ordered integers 2^31 apart: the magnitude saturates at 2^31 - 1.
      {"saturating, at the limit", std::numeric_limits<std::int32_t>::max(), 2.0f,
       std::bit_cast<float>(0xBFFFFFFFu), 0.0f, true},
      {"saturating, below the limit", std::numeric_limits<std::int32_t>::max() - 1, 2.0f,
       std::bit_cast<float>(0xBFFFFFFFu), 0.0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approx_eq(c.ulps, c.a, c.b, c.epsilon), c.equal) << c.what;
  }
}

TEST(ApproxCmp, Orderings) {
  // The two literals are one ulp apart, so tolerance has to be tried before less or greater. A NaN
  // on either side gives Unordered, not Greater by default.
  EXPECT_EQ(approx_cmp(1.0f, 1.0000001f), FloatOrdering::Equal);
  EXPECT_EQ(approx_cmp(1.0f, 2.0f), FloatOrdering::Less);
  EXPECT_EQ(approx_cmp(2.0f, 1.0f), FloatOrdering::Greater);
  EXPECT_EQ(approx_cmp(nan, 1.0f), FloatOrdering::Unordered);
  EXPECT_EQ(approx_cmp(1.0f, nan), FloatOrdering::Unordered);
}

TEST(FloatText, ShortestWithOneDecimal) {
  EXPECT_EQ(float_text(1.0f), "1.0");
  EXPECT_EQ(float_text(2.5f), "2.5");
  EXPECT_EQ(float_text(-0.0f), "-0.0");
  EXPECT_EQ(float_text(0.1f), "0.1");
  EXPECT_EQ(float_text(1.5707963f), "1.5707963");
  // The shortest digits have no decimal point here, so ".0" goes in before the exponent and not at
  // the end of the text.
  EXPECT_EQ(float_text(1.0e20f), "1.0e+20");
  EXPECT_EQ(float_text(nan), "NaN");
  EXPECT_EQ(float_text(-inf), "-inf");
  EXPECT_EQ(debug_text(Point{1.0f, 2.5f}), "Point(1.0, 2.5)");
  const Point pts[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  EXPECT_EQ(debug_text(pts), "[Point(0.0, 0.0), Point(1.0, 1.0)]");
  // Reads back as the same float.
  for (float f : {0.1f, 1.0f / 3.0f, 123456.79f, 3.4028235e38f, 1.0e-30f}) {
    // std::stof throws when the text is out of range, so the largest finite float, 3.4028235e38,
    // also shows that its text is not rounded upwards.
    EXPECT_EQ(std::stof(float_text(f)), f) << float_text(f);
  }
}

TEST(RectConstruction, RefusesDegenerateAndNaN) {
  struct Case {
    float x_min, y_min, x_max, y_max;
    const char* text;
  };
  // Equal sides are refused as well as reversed ones. The message gives both x values before both
  // y values, unlike the parameter order.
  const Case cases[] = {
      {1.0f, 0.0f, 1.0f, 2.0f, "invalid rectangle, x_min: 1.0, x_max: 1.0, y_min: 0.0, y_max: 2.0"},
      {0.0f, 3.0f, 1.0f, 2.5f, "invalid rectangle, x_min: 0.0, x_max: 1.0, y_min: 3.0, y_max: 2.5"},
      {nan, 0.0f, 1.0f, 1.0f, "invalid rectangle, x_min: NaN, x_max: 1.0, y_min: 0.0, y_max: 1.0"},
  };
  for (const auto& c : cases) {
    auto r = Rect::create(c.x_min, c.y_min, c.x_max, c.y_max);
    // Asserted, not expected, because reading error() while a value is held is undefined.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.text);
    EXPECT_EQ(refusal_text([&] { Rect::from_valid(c.x_min, c.y_min, c.x_max, c.y_max); }), c.text);
  }
  EXPECT_TRUE(Rect::create(0.0f, 0.0f, 1.0f, 1.0f).has_value());
  // The outer parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(Rect::from_valid(0.0f, -1.0f, 1.0f, 1.0f), (Rect{0.0f, -1.0f, 1.0f, 1.0f}));
}

TEST(RectOperations, QuadrantsAndSquareAround) {
  // The order starts at larger x and larger y and goes counter-clockwise with y pointing up. An
  // index is therefore a position, and reordering the array would change its meaning.
  const auto q = quadrants(Rect{0.0f, 0.0f, 2.0f, 2.0f});
  EXPECT_EQ(q[0], (Rect{1.0f, 1.0f, 2.0f, 2.0f}));
  EXPECT_EQ(q[1], (Rect{0.0f, 1.0f, 1.0f, 2.0f}));
  EXPECT_EQ(q[2], (Rect{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(q[3], (Rect{1.0f, 0.0f, 2.0f, 1.0f}));
  // The longer side sets the size and the centre stays: for 4 by 2 the centre is (2, 1) and half
  // the side is 2, so y runs from -1 to 3.
  EXPECT_EQ(square_around(Rect{0.0f, 0.0f, 4.0f, 2.0f}), (Rect{0.0f, -1.0f, 4.0f, 3.0f}));
  EXPECT_EQ(square_around(Rect{0.0f, 0.0f, 2.0f, 4.0f}), (Rect{-1.0f, 0.0f, 3.0f, 4.0f}));
}

TEST(CircleAndEdgeConstruction, RefusalTextsAndOrder) {
  struct Case {
    Point center;
    float radius;
    const char* text;  // nullptr: accepted
  };
  const Case cases[] = {
      {{nan, 0.0f}, nan, "invalid circle radius: NaN"},  // radius first
      {{0.0f, 0.0f}, inf, "invalid circle radius: inf"},
      {{0.0f, 0.0f}, -1.0f, "invalid circle radius: -1.0"},
      {{inf, 0.0f}, 1.0f, "invalid circle center: Point(inf, 0.0)"},
      {{0.0f, nan}, 1.0f, "invalid circle center: Point(0.0, NaN)"},
      {{0.0f, 0.0f}, -0.0f, nullptr},
      {{1.0f, 2.0f}, 3.0f, nullptr},
  };
  for (const auto& c : cases) {
    auto r = Circle::create(c.center, c.radius);
    if (c.text == nullptr) {
      EXPECT_TRUE(r.has_value());
      const Circle v = Circle::from_valid(c.center, c.radius);
      // Compares bits because == treats -0.0 and 0.0 as equal; the accepted negative zero must
      // keep its sign.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v.radius), std::bit_cast<std::uint32_t>(c.radius));
      EXPECT_EQ(v.center, c.center);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.text);
      EXPECT_EQ(refusal_text([&] { Circle::from_valid(c.center, c.radius); }), c.text);
    }
  }
  auto e = Edge::create({1.0f, 2.0f}, {1.0f, 2.0f});
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), "degenerate edge, Point(1.0, 2.0) == Point(1.0, 2.0)");
  EXPECT_EQ(refusal_text([] { Edge::from_valid({1.0f, 2.0f}, {1.0f, 2.0f}); }), e.error());
  EXPECT_TRUE(Edge::create({1.0f, 2.0f}, {1.0f, 3.0f}).has_value());
  EXPECT_EQ(Edge::from_valid({1.0f, 2.0f}, {1.0f, 3.0f}).end, (Point{1.0f, 3.0f}));
  // A NaN point never equals itself, so such an edge is not refused.
  EXPECT_TRUE(Edge::create({nan, 2.0f}, {nan, 2.0f}).has_value());
  EXPECT_EQ(refusal_text([] { Edge::from_valid({nan, 2.0f}, {nan, 2.0f}); }), "");
}

TEST(ClosestPoint, Table) {
  const Edge e{{0.0f, 0.0f}, {2.0f, 0.0f}};
  EXPECT_EQ(closest_point(e, {5.0f, 1.0f}), (Point{2.0f, 0.0f}));   // beyond the end
  EXPECT_EQ(closest_point(e, {-3.0f, 1.0f}), (Point{0.0f, 0.0f}));  // before the start
  EXPECT_EQ(closest_point(e, {0.5f, 7.0f}), (Point{0.5f, 0.0f}));   // inside
  // Built as an aggregate, since Edge::create would refuse equal ends. A projection that divides
  // by the squared length would get 0/0 here, yet the shared point is expected.
  const Edge zero{{1.0f, 1.0f}, {1.0f, 1.0f}};
  EXPECT_EQ(closest_point(zero, {4.0f, 4.0f}), (Point{1.0f, 1.0f}));
}

TEST(EdgeIntersection, Table) {
  struct Case {
    const char* what;
    Edge a, b;
    std::optional<Point> hit;
  };
  // Contact at an end counts as a hit, but edges on one line give no point even where they
  // overlap, here from x = 1 to 2.
  const Case cases[] = {
      {"proper crossing", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, Point{1, 1}},
      {"touching at an end point", {{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, Point{1, 0}},
      {"T junction", {{0, 0}, {2, 0}}, {{1, 0}, {1, 1}}, Point{1, 0}},
      {"collinear overlap", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, std::nullopt},
      {"parallel", {{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}, std::nullopt},
      {"disjoint boxes", {{0, 0}, {1, 1}}, {{2, 2}, {3, 4}}, std::nullopt},
      {"lines cross outside the segments", {{0, 0}, {1, 0}}, {{2, -1}, {2, 1}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edge_intersection(c.a, c.b), c.hit) << c.what;
    EXPECT_EQ(edges_cross(c.a, c.b), c.hit.has_value()) << c.what;
  }
}

TEST(EdgeScale, FactorMinusOneInSinglePrecision) {
  // 0.999f is itself rounded, so subtracting 1 in single precision gives -0.0009999871 and not
  // -0.001. Each end moves by half of that times the edge vector: x goes from 0 to about 0.005 and
  // from 10 to about 9.995. Computing the factor in double would change the last digits and break
  // the exact comparisons.
  const float f = 0.999f - 1.0f;
  EXPECT_EQ(f, -0.0009999871f);
  const Edge e{{0.0f, 0.0f}, {10.0f, 4.0f}};
  const Edge s = edge_scale(e, 0.999f);
  EXPECT_EQ(s.start.x, 0.0f - 10.0f * -0.0009999871f * 0.5f);
  EXPECT_EQ(s.start.y, 0.0f - 4.0f * -0.0009999871f * 0.5f);
  EXPECT_EQ(s.end.x, 10.0f + 10.0f * -0.0009999871f * 0.5f);
  EXPECT_EQ(s.end.y, 4.0f + 4.0f * -0.0009999871f * 0.5f);
  EXPECT_LT(s.end.x - s.start.x, 10.0f);
}

TEST(PointHash, SignedZerosHashAlike) {
  // Points that compare equal must hash equal, or an unordered container could hold both as
  // separate keys.
  EXPECT_EQ(PointHash{}(Point{0.0f, -0.0f}), PointHash{}(Point{-0.0f, 0.0f}));
  EXPECT_EQ((Point{0.0f, -0.0f}), (Point{-0.0f, 0.0f}));
}

}  // namespace
}  // namespace colvane
