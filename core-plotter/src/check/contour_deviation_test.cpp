/*
 * Holds contour_deviation to a direct reimplementation of the same measure, bit for bit.
 * expect_same runs both on a pair of polylines, and seeded generators feed it wobbly loops, shaken
 * copies and random walks, so a failure repeats from run to run. Further cases cover degenerate
 * shapes and coordinates around 2^52 and the ends of the 64-bit range. The last test compares
 * contour_deviation_until with contour_deviation rather than with the plain loop, so it leans on
 * the earlier tests for the exact value.
 */
#include "check/contour_deviation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace zeft::plotter {
namespace {

using Line = std::vector<PlotterPoint>;

// The deviation as the check defines it, measured the plain way: every window
// segment of every point, coordinate differences in 128 bits. The library must
// give this value to the last bit.
double plain_deviation(const Line& a, const Line& b) {
  const double inf = std::numeric_limits<double>::infinity();
  if (a.size() < 2 || b.size() < 2) return inf;
  // The subtraction is done in 128 bits because max - min is 2^64 - 1, which overflows 64 bits.
  // Each difference is then rounded once, at the conversion to double.
  auto diff = [](std::int64_t p, std::int64_t q) { return static_cast<double>(static_cast<__int128>(p) - q); };
  auto lengths = [&](const Line& p) {
    std::vector<double> at{0};
    for (std::size_t i = 1; i < p.size(); ++i) {
      const double dx = diff(p[i].x, p[i - 1].x);
      const double dy = diff(p[i].y, p[i - 1].y);
      // Summed strictly in point order: floating-point addition is not associative, so another
      // grouping could change the last bits and fail the bitwise comparison.
      at.push_back(at.back() + std::sqrt(dx * dx + dy * dy));
    }
    return at;
  };
  const std::vector<double> ca = lengths(a), cb = lengths(b);
  const double la = ca.back(), lb = cb.back();
  if (!(la > 0) || !(lb > 0)) return inf;
  const std::size_t m = b.size();
  double worst = 0;
  // Kept from one point of `a` to the next. The running lengths never decrease, so neither does t,
  // and the search can go on from the last segment instead of starting over.
  std::size_t k = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Divide first, then multiply: the order decides the rounding. With lengths 0, 50, 100 in `a`
    // and a total of 10 in `b`, the middle point gives t = 5.
    const double t = ca[i] / la * lb;
    // Segment k runs from cb[k] to cb[k + 1]. A t exactly on a vertex stays with the earlier
    // segment: for cb = 0, 50, 100, t = 50 gives k = 0 and t = 100 gives k = 1.
    std::size_t j = k + 1;
    while (j < std::max(m - 1, k + 1) && t > cb[j]) ++j;
    k = j - 1;
    // The unsigned k is tested before subtracting so that it cannot wrap below zero. `to` is
    // exclusive, so with 1400 points and k = 700 the loop covers segments 188 to 1211.
    const std::size_t from = k >= 512 ? k - 512 : 0;
    const std::size_t to = std::min(k + 512, m - 1);
    double best = inf;
    bool any = false;
    for (std::size_t s = from; s < to; ++s) {
      const double vx = diff(b[s + 1].x, b[s].x), vy = diff(b[s + 1].y, b[s].y);
      const double wx = diff(a[i].x, b[s].x), wy = diff(a[i].y, b[s].y);
      const double l2 = vx * vx + vy * vy;
      double d;
      // A repeated point makes a segment of no length, where the projection would divide 0 by 0.
      // The distance to that point is used instead.
      if (l2 == 0) {
        d = std::sqrt(wx * wx + wy * wy);
      } else {
        // The clamp keeps the foot of the perpendicular on the segment, so a point beyond either
        // end is measured to that end.
        const double u = std::clamp((wx * vx + wy * vy) / l2, 0.0, 1.0);
        const double dx = wx - u * vx, dy = wy - u * vy;
        d = std::sqrt(dx * dx + dy * dy);
      }
      if (std::isnan(d)) continue;
      best = any ? std::min(best, d) : d;
      any = true;
    }
    if (!any) return inf;
    if (!std::isnan(best)) worst = std::max(worst, best);
  }
  return worst;
}

// Comparing bit patterns is stricter than == on doubles: it tells 0.0 from -0.0, and it lets a NaN
// equal an identical NaN.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expect_same(const Line& a, const Line& b, const std::string& what) {
  const double want = plain_deviation(a, b);
  const double got = contour_deviation(a, b);
  EXPECT_EQ(bits(got), bits(want)) << what << ": " << got << " against " << want;
}

// A closed wobbly loop of `n` points around (cx, cy), as a traced contour.
Line loop(std::mt19937_64& rng, std::size_t n, double cx, double cy, double radius, double wobble) {
  std::uniform_real_distribution<double> jitter(-wobble, wobble);
  Line out;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    // The two coordinates draw their own jitter, and the braces fix the order of the draws. The
    // start is not repeated at the end: n = 4 gives angles of 0, 90, 180 and 270 degrees.
    out.push_back({std::llround(cx + (radius + jitter(rng)) * std::cos(angle)),
                   std::llround(cy + (radius + jitter(rng)) * std::sin(angle))});
  }
  return out;
}

// The copy a read-back gives: every point moved by at most `by` units.
Line shaken(std::mt19937_64& rng, const Line& line, std::int64_t by) {
  // Drawn once per axis, so with `by` = 3 a point can move by (3, 3), about 4.24 units in a
  // straight line.
  std::uniform_int_distribution<std::int64_t> d(-by, by);
  Line out;
  for (const PlotterPoint& p : line) out.push_back({p.x + d(rng), p.y + d(rng)});
  return out;
}

Line random_walk(std::mt19937_64& rng, std::size_t n, std::int64_t step, PlotterPoint start) {
  std::uniform_int_distribution<std::int64_t> d(-step, step);
  Line out{start};
  while (out.size() < n) out.push_back({out.back().x + d(rng), out.back().y + d(rng)});
  return out;
}

TEST(ContourDeviation, EqualsThePlainLoopOnRandomPolylines) {
  std::mt19937_64 rng(0x5EED36);
  // n is the point count of the first loop and m that of the second. Where they differ, the points
  // of one fall part-way along the segments of the other.
  struct Shape {
    const char* name;
    std::size_t n, m;
    double radius, wobble;
    std::int64_t shake;
  };
  // Sizes below, at and well past the 512-segment window and the 16-segment
  // blocks; loops as the compiler emits them and as the stream brings them back.
  const std::vector<Shape> shapes = {
      {"tiny", 3, 4, 10, 0, 1},          {"block edge", 17, 16, 300, 2, 1},
      {"kit contour", 240, 240, 1200, 40, 1}, {"coarse read-back", 240, 60, 1200, 40, 3},
      {"dense read-back", 60, 900, 5000, 10, 2}, {"past the window", 1500, 1400, 40000, 300, 4},
      {"far past the window", 3000, 3000, 2e6, 5e4, 50},
  };
  for (const Shape& s : shapes) {
    for (int round = 0; round < 4; ++round) {
      const Line a = loop(rng, s.n, 1e5, 2e5, s.radius, s.wobble);
      const Line b = shaken(rng, loop(rng, s.m, 1e5, 2e5, s.radius, s.wobble), s.shake);
      // Reversal matters once the window no longer spans the line. With 1400 points, a point a
      // quarter of the way round is compared with segments 0 to about 861, while the nearest part
      // of the reversed loop lies near 1050.
      Line reversed(b.rbegin(), b.rend());
      expect_same(a, b, std::string(s.name) + " a-b");
      expect_same(b, a, std::string(s.name) + " b-a");
      expect_same(a, reversed, std::string(s.name) + " reversed");
      expect_same(a, shaken(rng, a, s.shake), std::string(s.name) + " same loop shaken");
    }
  }
  // Unrelated paths: large distances everywhere, little to prune.
  for (int round = 0; round < 20; ++round) {
    // The sizes grow to 753 and 1047 points by the last round, so the walks pass from inside the
    // window to beyond it.
    const Line a = random_walk(rng, 50 + round * 37, 500, {0, 0});
    const Line b = random_walk(rng, 40 + round * 53, 800, {3000, -2000});
    expect_same(a, b, "walks " + std::to_string(round));
    expect_same(b, a, "walks back " + std::to_string(round));
  }
}

TEST(ContourDeviation, EqualsThePlainLoopOnEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Line a, b;
  };
  // 699 segments, more than the 512 on one side of the window, ending at x = 6990 like the axis it
  // is compared with.
  Line zigzag;
  for (std::int64_t i = 0; i < 700; ++i) zigzag.push_back({i * 10, (i % 2) * 7});
  Line stutter;  // every point twice: zero-length segments between
  for (std::int64_t i = 0; i < 100; ++i) {
    stutter.push_back({i * 3, i % 5});
    stutter.push_back({i * 3, i % 5});
  }
  const std::vector<Case> cases = {
      {"a single point", {{0, 0}}, {{0, 0}, {1, 0}}},
      {"b a single point", {{0, 0}, {1, 0}}, {{0, 0}}},
      {"a without length", {{0, 0}, {0, 0}}, {{0, 0}, {1, 0}}},
      {"b without length", {{0, 0}, {1, 0}}, {{5, 5}, {5, 5}, {5, 5}}},
      {"parallel at 3", {{0, 3}, {100, 3}}, {{0, 0}, {50, 0}, {100, 0}}},
      {"reversed", {{0, 0}, {100, 0}}, {{100, 0}, {0, 0}}},
      {"on the segments", {{0, 0}, {5, 5}, {10, 10}}, {{0, 0}, {10, 10}}},
      {"zero-length segments in b", {{0, 1}, {50, 1}, {300, 1}}, stutter},
      {"zero-length segments in a", stutter, {{0, 1}, {300, 1}}},
      {"zigzag against its axis", zigzag, {{0, 3}, {6990, 3}}},
      {"axis against a zigzag", {{0, 3}, {3000, 3}, {6990, 3}}, zigzag},
      {"one point far off", {{0, 0}, {500, 0}, {500, 400}, {1000, 0}}, {{0, 0}, {1000, 0}}},
      {"negative coordinates", {{-500, -7}, {-100, -9}, {-1, -1}}, {{-501, -8}, {-2, 0}}},
  };
  for (const Case& c : cases) expect_same(c.a, c.b, c.name);
  // Literal expectations, because expect_same would also pass if both implementations shared a
  // mistake.
  EXPECT_EQ(contour_deviation({{0, 0}, {0, 0}}, {{0, 0}, {1, 0}}), inf);
  EXPECT_EQ(contour_deviation({{0, 3}, {100, 3}}, {{0, 0}, {50, 0}, {100, 0}}), 3.0);
}

// Coordinates too large for exact doubles take the 128-bit road; the boundary
// between the two roads must not change a bit.
TEST(ContourDeviation, EqualsThePlainLoopNearTheLimitsOfSixtyFourBits) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // Two coordinates within ±2^52 differ by at most 2^53, which a double holds exactly. Past 2^53
  // odd integers are lost: 2^53 + 1 converts to 2^53, so a step of one can vanish if the
  // coordinates are converted before subtracting.
  constexpr std::int64_t p52 = std::int64_t{1} << 52;
  constexpr std::int64_t p53 = std::int64_t{1} << 53;
  struct Case {
    const char* name;
    Line a, b;
  };
  const std::vector<Case> cases = {
      {"across the whole range", {{min, min}, {max, max}}, {{min, max}, {max, min}}},
      {"at the top corner", {{max - 10, max - 3}, {max, max - 1}, {max - 5, max}}, {{max - 9, max - 2}, {max, max}}},
      {"at the bottom corner", {{min, min + 4}, {min + 9, min}, {min + 3, min + 3}}, {{min + 1, min}, {min + 8, min + 2}}},
      {"odd steps past 2^53", {{p53 + 1, 3}, {p53 + 3, 5}, {p53 + 7, 1}}, {{p53, 0}, {p53 + 5, 5}, {p53 + 9, 0}}},
      {"exactly at 2^52", {{p52, -p52}, {p52 - 7, -p52 + 3}}, {{p52 - 1, -p52}, {p52 - 6, -p52 + 1}}},
      {"one past 2^52", {{p52 + 1, 0}, {p52 - 7, 3}}, {{p52, 1}, {p52 - 6, 2}}},
      {"one below -2^52", {{-p52 - 1, 0}, {-p52 + 7, 3}}, {{-p52, 1}, {-p52 + 6, 2}}},
      {"small against huge", {{0, 0}, {10, 0}}, {{max, 0}, {max - 1, 1}}},
      {"huge against small", {{min, 0}, {max, 0}}, {{0, 5}, {10, 5}}},
  };
  for (const Case& c : cases) {
    expect_same(c.a, c.b, c.name);
    // The measure is not symmetric: the points come from the first line and the window from the
    // second, so the swapped pair is a case of its own.
    expect_same(c.b, c.a, std::string(c.name) + " swapped");
  }
  std::mt19937_64 rng(0xB16B175);
  for (int round = 0; round < 40; ++round) {
    // Around ±2^52 (either road), and around the ends of the range.
    const std::int64_t centre = std::vector<std::int64_t>{p52 - 50, -p52 + 50, max - 4000, min + 4000}[round % 4];
    // Near ±2^52 the walk starts 50 units inside the boundary and takes steps of up to 100, so a
    // single polyline can have points on both sides of it.
    const Line a = random_walk(rng, 30 + round, 100, {centre, centre});
    expect_same(a, shaken(rng, a, 2), "walk at the limits " + std::to_string(round));
    expect_same(a, random_walk(rng, 25 + round, 120, {centre, centre}), "two walks " + std::to_string(round));
  }
}

TEST(ContourDeviation, StoppingEarlyNeverChangesAValueBelowTheStop) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 30; ++round) {
    const Line a = loop(rng, 240, 0, 0, 1200, 30);
    // Even rounds shake a reversed copy, which lies far from `a` by proportion; odd rounds shake
    // `a` itself and give a small deviation.
    const Line b = shaken(rng, round % 2 ? a : Line(a.rbegin(), a.rend()), 3);
    const double exact = contour_deviation(a, b);
    // The stops bracket the exact value: half of it, the value itself, which does not count as
    // below the stop, and the next double above, the tightest stop that must still give the exact
    // result. A NaN stop compares false with everything and so must never cut the measurement
    // short.
    for (double stop : {exact / 2, exact, std::nextafter(exact, 1e300), exact * 2,
                        std::numeric_limits<double>::infinity(), std::nan("")}) {
      const double got = contour_deviation_until(a, b, stop);
      if (exact < stop || std::isnan(stop)) {
        EXPECT_EQ(bits(got), bits(exact)) << "stop " << stop;
      } else {
        EXPECT_GE(got, stop) << "exact " << exact;
      }
    }
  }
}

}  // namespace
}  // namespace zeft::plotter
