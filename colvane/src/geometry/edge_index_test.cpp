#include "geometry/edge_index.hpp"

#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "entities/clock.hpp"
#include "entities/work_limit.hpp"
#include "geometry/pole.hpp"
#include "geometry/simple_polygon.hpp"
#include "geometry/sp_surrogate.hpp"

namespace colvane {
namespace {

// The plain passes over every edge that the index must reproduce bit for bit.
float plain_min_squared_distance(const SimplePolygon& s, Point p) {
  float d2 = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < s.points.size(); ++i) d2 = std::min(d2, squared_distance(p, closest_point(s.edge(i), p)));
  return d2;
}

// The pole search measured by plain passes: every cell evaluated and queued.
Circle plain_pole(const SimplePolygon& s, const std::vector<Circle>& poles) {
  struct Cell {
    Rect rect;
    Point c;
    float value, hd;
    unsigned level;
  };
  const auto eval = [&](const Rect& r, unsigned level) {
    const Point c = r.centroid();
    bool inside = point_in_polygon(s, c);
    for (const Circle& p : poles) inside = inside && !(p.radius * p.radius >= squared_distance(c, p.center));
    float d = std::min(std::numeric_limits<float>::max(), std::sqrt(plain_min_squared_distance(s, c)));
    for (const Circle& p : poles) d = std::min(d, std::fabs(std::sqrt(squared_distance(c, p.center)) - p.radius));
    const float w = r.width(), h = r.height();
    return Cell{r, c, inside ? d : -d, 0.5f * std::sqrt(w * w + h * h), level};
  };
  std::deque<Cell> queue{eval(square_around(s.bbox), pole_search_levels)};
  std::optional<Circle> best;
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    if (cell.value > (best ? best->radius : 0.0f)) best = Circle{cell.c, cell.value};
    if (cell.value + cell.hd > (best ? best->radius : 0.0f) && cell.level > 0) {
      for (const Rect& q : quadrants(cell.rect)) queue.push_back(eval(q, cell.level - 1));
    }
  }
  EXPECT_TRUE(best.has_value());
  return best.value_or(Circle{});
}

std::string bits(const Circle& c) {
  return std::to_string(std::bit_cast<std::uint32_t>(c.center.x)) + "," +
         std::to_string(std::bit_cast<std::uint32_t>(c.center.y)) + "," +
         std::to_string(std::bit_cast<std::uint32_t>(c.radius));
}

std::vector<Point> star(int n, float outer, float inner, float cx = 0.0f, float cy = 0.0f) {
  std::vector<Point> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    const double r = i % 2 != 0 ? inner : outer;
    p.push_back({cx + static_cast<float>(r * std::cos(a)), cy + static_cast<float>(r * std::sin(a))});
  }
  return p;
}

// A star-shaped outline with random radii at sorted random angles (always simple).
std::vector<Point> random_outline(std::mt19937& rng, int n, float scale, float cx, float cy) {
  std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi), radius(0.15, 1.0);
  std::vector<double> angles(static_cast<std::size_t>(n));
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  std::vector<Point> p;
  for (double a : angles) {
    const double r = scale * radius(rng);
    p.push_back({cx + static_cast<float>(r * std::cos(a)), cy + static_cast<float>(r * std::sin(a))});
  }
  return p;
}

struct Outline {
  std::string name;
  std::vector<Point> points;
};

// The outlines the nesting tests share (rectangles, an L, a triangle), shapes
// whose rays pass through vertices (diamond, comb, axis-aligned steps), stars,
// and random outlines at several scales and offsets.
std::vector<Outline> outlines() {
  std::vector<Outline> out = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"rect 2x1", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}},
      {"rect 4x3", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
      {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"triangle", {{0, 0}, {4, 0}, {1.2f, 3}}},
      {"diamond", {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}},
      {"steps", {{0, 0}, {5, 0}, {5, 1}, {4, 1}, {4, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 4}, {0, 4}}},
      {"comb", {}},
      {"star 24", star(24, 9, 3)},
      {"star 60", star(60, 9, 3)},
      {"star off origin", star(36, 2.5f, 0.4f, 130.0f, -40.0f)},
  };
  for (int t = 0; t < 12; ++t) out[7].points.push_back({static_cast<float>(t), t % 2 == 0 ? 0.0f : 0.2f});
  for (int t = 11; t >= 0; --t) out[7].points.push_back({static_cast<float>(t) + 0.5f, 3.0f + 0.01f * t});
  std::mt19937 rng(104);
  const float scales[] = {0.01f, 1.0f, 37.0f, 900.0f};
  for (int k = 0; k < 12; ++k) {
    const float scale = scales[k % 4];
    out.push_back({"random " + std::to_string(k), random_outline(rng, 5 + 9 * k, scale, 3.0f * scale * (k % 3), -scale)});
  }
  return out;
}

// Points that probe every rule: vertices, edge midpoints, points level with a
// vertex (the ray passes through it), near misses a few units in the last
// place away, the box's corners, and random points in and around the box.
std::vector<Point> probes(const SimplePolygon& s, std::mt19937& rng) {
  std::vector<Point> out;
  const Rect& b = s.bbox;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const Point v = s.points[i];
    const Edge e = s.edge(i);
    out.push_back(v);
    out.push_back({0.5f * (e.start.x + e.end.x), 0.5f * (e.start.y + e.end.y)});
    out.push_back({b.x_min + 0.37f * (v.x - b.x_min), v.y});
    out.push_back({std::nextafter(v.x, -INFINITY), std::nextafter(v.y, INFINITY)});
    out.push_back({v.x - 0.25f * b.width(), std::nextafter(std::nextafter(v.y, -INFINITY), -INFINITY)});
  }
  out.push_back({b.x_min, b.y_min});
  out.push_back({b.x_max, b.y_max});
  std::uniform_real_distribution<float> x(b.x_min - 0.3f * b.width(), b.x_max + 0.3f * b.width());
  std::uniform_real_distribution<float> y(b.y_min - 0.3f * b.height(), b.y_max + 0.3f * b.height());
  for (int k = 0; k < 3000; ++k) out.push_back({x(rng), y(rng)});
  return out;
}

TEST(EdgeIndex, DistanceAndContainmentMatchThePlainPassesBitForBit) {
  std::mt19937 rng(7);
  for (const Outline& o : outlines()) {
    SCOPED_TRACE(o.name);
    auto s = SimplePolygon::create(o.points);
    ASSERT_TRUE(s) << s.error();
    const EdgeIndex index(*s);
    int mismatches = 0;
    for (const Point p : probes(*s, rng)) {
      const float plain = plain_min_squared_distance(*s, p);
      const float indexed = index.min_squared_distance(p);
      if (std::bit_cast<std::uint32_t>(plain) != std::bit_cast<std::uint32_t>(indexed) ||
          point_in_polygon(*s, p) != index.contains(p)) {
        if (++mismatches <= 3) ADD_FAILURE() << "at (" << p.x << ", " << p.y << "): " << plain << " vs " << indexed;
      }
      // A stop bound only ever ends the search at an upper bound of the minimum.
      bool stopped = false;
      const float early = index.min_squared_distance(p, 2.0f * plain, &stopped);
      EXPECT_GE(early, plain);
      if (!stopped) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(early), std::bit_cast<std::uint32_t>(plain));
      }
    }
  }
}

TEST(EdgeIndex, SurrogatesEqualThoseOfThePlainPoleSearchBitForBit) {
  for (const Outline& o : outlines()) {
    SCOPED_TRACE(o.name);
    auto s = SimplePolygon::create(o.points);
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE(generate_surrogate(*s, standard_sp_surrogate_config));
    // The plain search, pole after pole, with the same stopping rule.
    std::vector<Circle> expected{plain_pole(*s, {})};
    EXPECT_EQ(bits(s->pole), bits(expected[0]));
    for (std::size_t k = 1; k < s->surrogate->poles.size(); ++k) expected.push_back(plain_pole(*s, expected));
    ASSERT_EQ(s->surrogate->poles.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(bits(s->surrogate->poles[k]), bits(expected[k])) << "pole " << k;
    }
  }
}

// A memo carries what one search learnt of each cell into the next, whatever
// the poles and in whatever order the searches come: every search through it
// finds the pole a fresh search finds.
TEST(EdgeIndex, PoleSearchesThroughOneMemoFindWhatFreshSearchesFind) {
  for (const Outline& o : outlines()) {
    SCOPED_TRACE(o.name);
    auto s = SimplePolygon::create(o.points);
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE(generate_surrogate(*s, standard_sp_surrogate_config));
    const std::vector<Circle>& all = s->surrogate->poles;
    // Many poles first (high thresholds leave bounds behind), then fewer,
    // then none, then a set with gaps.
    std::vector<std::vector<Circle>> sets;
    for (std::size_t k = all.size(); k-- > 0;) sets.emplace_back(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k));
    std::vector<Circle> gaps;
    for (std::size_t k = 0; k < all.size(); k += 3) gaps.push_back(all[k]);
    sets.push_back(gaps);
    if (sets.size() > 12) sets.erase(sets.begin() + 6, sets.end() - 6);
    PoleSearchMemo memo(*s);
    for (const std::vector<Circle>& poles : sets) {
      const auto remembered = pole_of_inaccessibility(memo, poles);
      const auto fresh = pole_of_inaccessibility(*s, poles);
      ASSERT_EQ(remembered.has_value(), fresh.has_value());
      if (fresh) {
        EXPECT_EQ(bits(*remembered), bits(*fresh)) << poles.size() << " poles";
      }
    }
  }
}

TEST(EdgeIndex, PoleSearchStopsOnceItsLimitPasses) {
  auto s = SimplePolygon::create(star(60, 9, 3));
  ASSERT_TRUE(s);
  // A clock that passes the deadline after a few reads: the search throws
  // instead of finishing, and an unbounded search is unaffected.
  const auto clock = std::make_shared<FakeClock>(std::chrono::milliseconds(100));
  const WorkLimit limit(clock, Instant{} + std::chrono::milliseconds(250));
  // With a pole found already, the search divides cells deep into the spikes.
  const std::vector<Circle> found{s->pole};
  try {
    (void)pole_of_inaccessibility(*s, found, &limit);
    ADD_FAILURE() << "the search ran past its limit";
  } catch (const PreparationStopped& stopped) {
    EXPECT_TRUE(stopped.timed_out());
  }
  EXPECT_LE(clock->reads(), 5);
  const auto unbounded = pole_of_inaccessibility(*s, found, nullptr);
  ASSERT_TRUE(unbounded);
  EXPECT_EQ(bits(*unbounded), bits(plain_pole(*s, found)));
}

}  // namespace
}  // namespace colvane
