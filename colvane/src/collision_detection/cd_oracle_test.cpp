// Checks the exact collision test against Boost.Geometry on random outlines.
// Boost.Geometry trips -Wmaybe-uninitialized inside its rescaling policy.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <random>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include "collision_detection/cd_test_support.hpp"

namespace colvane {
namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;  // counter-clockwise, closed

// Copies the outline into a Boost ring. BPolygon is declared closed, so the first point is
// appended again at the end: a four-point outline gives a five-point ring. bg::correct then
// reverses the ring if its orientation is not the declared one.
BPolygon to_boost(const SimplePolygon& s) {
  BPolygon p;
  for (const Point& q : s.points) bg::append(p.outer(), BPoint(q.x, q.y));
  bg::append(p.outer(), BPoint(s.points[0].x, s.points[0].y));
  bg::correct(p);
  return p;
}

// Builds a random outline around a centre. Sorting the 3 to 14 angles makes the points go round
// the centre in order, and each radius falls between 0.35 and 1 times the given one, so radius 10
// gives points 3.5 to 10 away.
SimplePolygon star(std::mt19937& rng, float cx, float cy, float radius) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  while (true) {
    const int n = std::uniform_int_distribution<int>(3, 14)(rng);
    std::vector<float> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 6.2831853f);
    std::sort(angles.begin(), angles.end());
    std::vector<Point> pts;
    for (float a : angles) {
      const float r = radius * (0.35f + 0.65f * unit(rng));
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    auto s = SimplePolygon::create(pts);
    // An outline that create refuses is dropped, and the loop draws a fresh one from the advanced
    // generator.
    if (s) return std::move(*s);
  }
}

TEST(CDEngineOracle, ExactTestAgreesWithBoostGeometryAwayFromTouching) {
  std::mt19937 rng(8121);
  // Centres in 25 to 75 with radii up to 20 keep each outline within 5 to 95, inside the 100 by
  // 100 container, so the exterior hazard cannot cause a hit.
  std::uniform_real_distribution<float> centre(25.0f, 75.0f);
  std::uniform_real_distribution<float> size(0.5f, 20.0f);
  int compared = 0;
  int hits = 0;
  for (int round = 0; round < 600; ++round) {
    CDEngine e = test::engine_for(test::shared_rect(0, 0, 100, 100));
    const SimplePolygon a = star(rng, centre(rng), centre(rng), size(rng));
    const SimplePolygon b = star(rng, centre(rng), centre(rng), size(rng));
    const HazardKey ka = e.register_hazard(test::placed(0, std::make_shared<const SimplePolygon>(a)));
    const BPolygon ba = to_boost(a);
    const BPolygon bb = to_boost(b);
    const bool expected = bg::intersects(ba, bb);
    if (expected) {
      std::vector<BPolygon> overlap;
      bg::intersection(ba, bb, overlap);
      double area = 0.0;
      for (const auto& p : overlap) area += bg::area(p);
      // The limit scales with the smaller shape: with areas 50 and 200, overlaps below 0.005 are
      // skipped, since rounding may decide such cases either way.
      if (area < 1e-4 * std::min(a.area, b.area)) continue;  // close to touching
    } else if (bg::distance(ba, bb) < 1e-3) {
      continue;
    }
    ++compared;
    hits += expected ? 1 : 0;
    // The yes-or-no query and the collecting query are both held to the same expected answer.
    EXPECT_EQ(e.detect_poly_collision(b), expected) << "round " << round;
    HazardCollector col;
    e.collect_poly_collisions(b, col);
    EXPECT_EQ(col.contains(ka), expected) << "round " << round;
  }
  // These bounds keep the test from passing emptily: skips must stay rare, and both hits and
  // misses must each occur more than 50 times.
  EXPECT_GT(compared, 500);
  EXPECT_GT(hits, 50);
  EXPECT_LT(hits, compared - 50);
}

}  // namespace
}  // namespace colvane
