#include "quantify/overlap_proxy.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/d_transformation.hpp"
#include "test_support/allocation_counter.hpp"

namespace pelorin {
namespace {

using namespace colvane;

SimplePolygon with_surrogate(std::vector<Point> pts) {
  SimplePolygon p = SimplePolygon::create(std::move(pts)).value();
  if (!generate_surrogate(p, standard_sp_surrogate_config)) throw std::runtime_error("surrogate");
  return p;
}

SimplePolygon rect_at(float x0, float y0, float x1, float y1) {
  return with_surrogate({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A concave outline and a convex one, each with several poles.
SimplePolygon l_shape() { return with_surrogate({{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 4}, {0, 4}}); }
SimplePolygon triangle() { return with_surrogate({{0, 0}, {3, 0}, {1, 2.5f}}); }

// A 2 x 1 bar whose surrogate is padded with small poles along its middle
// (radius `min_radius` and up) to `n` poles: more than a row holds.
SimplePolygon bar_with_poles(std::size_t n, float min_radius) {
  SimplePolygon many = rect_at(0, 0, 2, 1);
  while (many.surrogate->poles.size() < n) {
    const std::size_t k = many.surrogate->poles.size();
    many.surrogate->poles.push_back(Circle{{0.01f * static_cast<float>(k % 97), 0.5f}, 0.001f * static_cast<float>(k % 13) + min_radius});
  }
  return many;
}

TEST(OverlapProxy, TouchingOutlinesWithFarApartPolesStillOverlapPositively) {
  // Two long bars meeting end to end: their poles are far apart.
  const SimplePolygon a = rect_at(0, 0, 10, 1);
  const SimplePolygon b = rect_at(10, 0, 20, 1);
  const float v = pair_overlap_proxy(a, b);
  const float eps = 0.01f * std::max(a.diameter, b.diameter);
  EXPECT_GT(v, 0.0f);
  // At least eps^2 under the root, scaled by the hull areas.
  EXPECT_GE(v, std::sqrt(eps * eps) * std::sqrt(std::sqrt(a.surrogate->hull_area) * std::sqrt(b.surrogate->hull_area)));
  // Deeper overlap weighs more.
  const SimplePolygon c = rect_at(5, 0, 15, 1);
  EXPECT_GT(pair_overlap_proxy(a, c), v);
  const SimplePolygon same = rect_at(0, 0, 10, 1);
  EXPECT_GT(pair_overlap_proxy(a, same), pair_overlap_proxy(a, c));
}

TEST(OverlapProxy, PairMeasureOnSingleCirclesFollowsTheFormula) {
  // Hand-built surrogates with one pole each, to check the order of operations.
  SimplePolygon a = rect_at(0, 0, 2, 2);
  SimplePolygon b = rect_at(1, 0, 3, 2);
  a.surrogate->poles.resize(1);
  b.surrogate->poles.resize(1);
  const Circle p = a.surrogate->poles[0], q = b.surrogate->poles[0];
  const float eps = 0.01f * std::max(a.diameter, b.diameter);
  const float dx = p.center.x - q.center.x, dy = p.center.y - q.center.y;
  const float d = (p.radius + q.radius) - std::sqrt(dx * dx + dy * dy);
  ASSERT_GE(d, eps);
  const float s = std::min(p.radius, q.radius) * d;
  const float big_d = eps * eps + 3.1415927f * s;
  const float expected = std::sqrt(big_d) * std::sqrt(std::sqrt(a.surrogate->hull_area) * std::sqrt(b.surrogate->hull_area));
  EXPECT_EQ(pair_overlap_proxy(a, b), expected);
  // Poles apart: phi = eps^2 / (2 eps - d).
  SimplePolygon far = rect_at(50, 0, 52, 2);
  far.surrogate->poles.resize(1);
  const Circle r = far.surrogate->poles[0];
  const float fdx = p.center.x - r.center.x, fdy = p.center.y - r.center.y;
  const float feps = 0.01f * std::max(a.diameter, far.diameter);
  const float fd = (p.radius + r.radius) - std::sqrt(fdx * fdx + fdy * fdy);
  const float fs = std::min(p.radius, r.radius) * (feps * feps / (2.0f * feps - fd));
  const float fexp = std::sqrt(feps * feps + 3.1415927f * fs) *
                     std::sqrt(std::sqrt(a.surrogate->hull_area) * std::sqrt(far.surrogate->hull_area));
  EXPECT_EQ(pair_overlap_proxy(a, far), fexp);
}

// The terms of pole p of S against every pole of T added to `sum`, exactly
// as written.
float add_reference_row(float sum, const Circle& p, const SimplePolygon& t, float eps) {
  for (const Circle& q : t.surrogate->poles) {
    const float dx = p.center.x - q.center.x;
    const float dy = p.center.y - q.center.y;
    const float d = (p.radius + q.radius) - std::sqrt(dx * dx + dy * dy);
    const float phi = d >= eps ? d : eps * eps / (2.0f * eps - d);
    sum += std::min(p.radius, q.radius) * phi;
  }
  return sum;
}

// The measure of S and T for a pole-pair sum, exactly as written.
float reference_measure(float sum, const SimplePolygon& s, const SimplePolygon& t) {
  const float eps = 0.01f * std::max(s.diameter, t.diameter);
  const float big_d = eps * eps + 3.1415927f * sum;
  return std::sqrt(big_d) * std::sqrt(std::sqrt(s.surrogate->hull_area) * std::sqrt(t.surrogate->hull_area));
}

// The measure exactly as written, one pair after the other.
float reference_pair_measure(const SimplePolygon& s, const SimplePolygon& t) {
  const float eps = 0.01f * std::max(s.diameter, t.diameter);
  float sum = 0.0f;
  for (const Circle& p : s.surrogate->poles) sum = add_reference_row(sum, p, t, eps);
  return reference_measure(sum, s, t);
}

TEST(OverlapProxy, PairMeasureIsBitForBitTheWrittenFormula) {
  // Concave and convex outlines with many poles, at many relative positions,
  // and one surrogate with more poles than one chunk of the pole loop.
  const SimplePolygon l = l_shape();
  const SimplePolygon tri = triangle();
  const SimplePolygon many = bar_with_poles(300, 0.0f);
  ASSERT_GT(l.surrogate->poles.size(), 4u);
  for (int k = 0; k < 60; ++k) {
    const float x = -3.0f + 0.1f * static_cast<float>(k), y = 0.05f * static_cast<float>(k % 7);
    const SimplePolygon moved_tri = transformed_clone(tri, transformation_from_d(DTransformation::from_valid(0.1f * static_cast<float>(k), x, y)));
    const SimplePolygon moved_many = transformed_clone(many, transformation_from_d(DTransformation::from_valid(0.0f, x, y)));
    EXPECT_EQ(pair_overlap_proxy(l, moved_tri), reference_pair_measure(l, moved_tri)) << k;
    EXPECT_EQ(pair_overlap_proxy(moved_tri, l), reference_pair_measure(moved_tri, l)) << k;
    EXPECT_EQ(pair_overlap_proxy(l, moved_many), reference_pair_measure(l, moved_many)) << k;
    EXPECT_EQ(pair_overlap_proxy(moved_many, l), reference_pair_measure(moved_many, l)) << k;
  }
}

TEST(OverlapProxy, PairMeasureIsTheWrittenFormulaForEveryPoleCountUpToAFewRows) {
  // The poles of T go through the rows in groups; counts on either side of
  // every group size must add exactly their own terms.
  SimplePolygon base = rect_at(0, 0, 3, 2);
  std::vector<Circle> poles;
  for (std::size_t k = 0; k < 20; ++k) {
    poles.push_back(Circle{{0.15f * static_cast<float>(k), 0.3f + 0.07f * static_cast<float>(k % 5)},
                           0.05f + 0.02f * static_cast<float>(k % 7)});
  }
  const SimplePolygon l = l_shape();
  for (std::size_t n = 1; n <= poles.size(); ++n) {
    SimplePolygon t = base;
    t.surrogate->poles.assign(poles.begin(), poles.begin() + static_cast<std::ptrdiff_t>(n));
    for (const float x : {-1.0f, 0.5f, 2.0f}) {
      const SimplePolygon moved = transformed_clone(t, transformation_from_d(DTransformation::from_valid(0.0f, x, 0.25f)));
      EXPECT_EQ(pair_overlap_proxy(l, moved), reference_pair_measure(l, moved)) << n << " poles at " << x;
      EXPECT_EQ(pair_overlap_proxy(moved, l), reference_pair_measure(moved, l)) << n << " poles at " << x;
      const float full = 1.5f + reference_pair_measure(l, moved) * 2.0f;
      EXPECT_EQ(add_pair_overlap_proxy(1.5f, 2.0f, full, l, moved), full) << n << " poles at " << x;
    }
  }
}

TEST(OverlapProxy, BoundedPairTotalIsExactUpToTheBoundAndAboveItPastIt) {
  // The full total of every pair sits at or under bounds at and around it
  // (exact bits wanted) and above bounds just under it and far under it
  // (anything above the bound will do, so the scan may stop early).
  const SimplePolygon l = l_shape();
  const SimplePolygon tri = triangle();
  const SimplePolygon many = bar_with_poles(300, 0.001f);
  struct Weighting {
    float base;
    float weight;
  };
  const Weighting weightings[] = {{0.0f, 1.0f}, {3.25f, 1.0f}, {0.5f, 7.5f}, {120.0f, 0.0f}};
  const float inf = std::numeric_limits<float>::infinity();
  int stopped_early = 0;
  for (int k = 0; k < 30; ++k) {
    const float x = -3.0f + 0.2f * static_cast<float>(k), y = 0.1f * static_cast<float>(k % 5);
    const SimplePolygon t = transformed_clone(tri, transformation_from_d(DTransformation::from_valid(0.2f * static_cast<float>(k), x, y)));
    const SimplePolygon m = transformed_clone(many, transformation_from_d(DTransformation::from_valid(0.0f, x, y)));
    for (const auto& [a, b] : {std::pair{&l, &t}, std::pair{&t, &l}, std::pair{&l, &m}, std::pair{&m, &l}}) {
      for (const Weighting& w : weightings) {
        const float full = w.base + reference_pair_measure(*a, *b) * w.weight;
        for (const float bound : {full, std::nextafter(full, inf), 2.0f * full, inf}) {
          EXPECT_EQ(add_pair_overlap_proxy(w.base, w.weight, bound, *a, *b), full) << k << " bound " << bound;
        }
        for (const float bound : {std::nextafter(full, 0.0f), 0.5f * full, w.base, 0.0f}) {
          if (!(bound < full)) continue;
          const float got = add_pair_overlap_proxy(w.base, w.weight, bound, *a, *b);
          EXPECT_GT(got, bound) << k << " bound " << bound;
          EXPECT_LE(got, full) << k << " bound " << bound;
          if (got < full) ++stopped_early;
        }
      }
    }
  }
  // The bound did cut scans short.
  EXPECT_GT(stopped_early, 0);
}

TEST(OverlapProxy, BoundedPairTotalStopsAtTheFirstPoleWhosePartialTotalIsPastTheBound) {
  // The scan adds S's poles one row at a time and stops at the first row
  // whose partial total is above the bound: the value is that partial total.
  const SimplePolygon l = l_shape();
  const SimplePolygon tri = triangle();
  ASSERT_GT(l.surrogate->poles.size(), 2u);
  int stopped_inside = 0;
  for (int k = 0; k < 20; ++k) {
    const float x = -1.0f + 0.25f * static_cast<float>(k), y = 0.1f * static_cast<float>(k % 4);
    const SimplePolygon t = transformed_clone(tri, transformation_from_d(DTransformation::from_valid(0.3f * static_cast<float>(k), x, y)));
    for (const auto& [a, b] : {std::pair{&l, &t}, std::pair{&t, &l}}) {
      const float eps = 0.01f * std::max(a->diameter, b->diameter);
      const float hull = std::sqrt(std::sqrt(a->surrogate->hull_area) * std::sqrt(b->surrogate->hull_area));
      const float base = 0.75f, weight = 2.0f;
      const auto total = [&](float sum) { return base + std::sqrt(eps * eps + 3.1415927f * sum) * hull * weight; };
      std::vector<float> partial;  // the sum after each pole of S
      float sum = 0.0f;
      for (const Circle& p : a->surrogate->poles) {
        sum = add_reference_row(sum, p, *b, eps);
        partial.push_back(sum);
      }
      const float full = total(partial.back());
      for (const float share : {0.3f, 0.6f, 0.9f, 0.99f}) {
        const float bound = base + (full - base) * share;
        float expected = full;
        if (total(0.0f) > bound) {
          expected = total(0.0f);
        } else {
          for (const float ps : partial) {
            if (total(ps) > bound) {
              expected = total(ps);
              break;
            }
          }
        }
        EXPECT_EQ(add_pair_overlap_proxy(base, weight, bound, *a, *b), expected) << k << " share " << share;
        if (expected < full) ++stopped_inside;
      }
    }
  }
  EXPECT_GT(stopped_inside, 20);
}

TEST(OverlapProxy, TallyIsTheOneAfterAnotherTotalUpToTheBoundAndAboveItPastIt) {
  // Hazards met one after another, settled every few (as after each query)
  // or never until the end (more pending than are held at once): at or
  // under bounds at and around the one-after-another total the bits are
  // those; under it the tally is above the bound, and its value too, but
  // never above that total. Among the hazards: the container's share, a
  // light one before deep ones, one that weighs nothing, one with a
  // negative weight and one with more poles than a row holds (both summed
  // whole).
  const SimplePolygon l = l_shape();
  const SimplePolygon tri = triangle();
  const SimplePolygon many = bar_with_poles(200, 0.001f);
  std::vector<SimplePolygon> near;
  for (int k = 0; k < 10; ++k) {
    const float x = -2.0f + 0.6f * static_cast<float>(k), y = 0.3f * static_cast<float>(k % 3);
    near.push_back(transformed_clone(k % 2 == 0 ? tri : l, transformation_from_d(DTransformation::from_valid(0.4f * static_cast<float>(k), x, y))));
  }
  const SimplePolygon far = transformed_clone(tri, transformation_from_d(DTransformation::from_valid(0.0f, 40.0f, 40.0f)));
  const SimplePolygon wide = transformed_clone(many, transformation_from_d(DTransformation::from_valid(0.0f, 1.0f, 0.5f)));
  struct Met {
    const SimplePolygon* shape;  // null: the container's share
    float weight;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const auto one_after_another = [&](const std::vector<Met>& met) {
    float total = 0.0f;
    for (const Met& m : met) {
      total = m.shape == nullptr ? total + 3.5f * m.weight : add_pair_overlap_proxy(total, m.weight, inf, l, *m.shape);
    }
    return total;
  };
  const auto tally = [&l](const std::vector<Met>& met, float bound, std::size_t settle_every, LossTally& t) {
    t.start(bound, l);
    for (std::size_t i = 0; i < met.size(); ++i) {
      if (met[i].shape == nullptr) {
        t.add_share(3.5f * met[i].weight);
      } else {
        t.add_pair(*met[i].shape, met[i].weight);
      }
      if (settle_every != 0 && (i + 1) % settle_every == 0) t.settle();
    }
    t.settle();
    return t.total();
  };
  LossTally t;
  int stopped_early = 0, cases = 0;
  for (std::size_t n = 1; n <= near.size(); ++n) {
    for (int variant = 0; variant < 5; ++variant) {
      std::vector<Met> met;
      for (std::size_t j = 0; j < n; ++j) met.push_back(Met{&near[j], 1.0f + static_cast<float>(j % 3)});
      if (variant == 1) met.front() = Met{&far, 2.0f};
      if (variant == 2) met.back().weight = 0.0f;
      if (variant == 3 && n >= 2) met[1] = Met{&wide, 1.5f};
      if (variant == 4) met.insert(met.begin() + static_cast<std::ptrdiff_t>(n / 2), Met{nullptr, 2.0f});
      if (variant == 4 && n >= 3) met[2].weight = -1.0f;
      const float full = one_after_another(met);
      for (const std::size_t settle_every : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        for (const float bound : {full, std::nextafter(full, inf), 2.0f * full, inf}) {
          EXPECT_EQ(tally(met, bound, settle_every, t), full) << n << " variant " << variant << " bound " << bound;
          EXPECT_FALSE(t.above());
          ++cases;
        }
        for (const float bound : {std::nextafter(full, 0.0f), 0.9f * full, 0.5f * full, 0.0f}) {
          if (!(bound < full)) continue;
          const float got = tally(met, bound, settle_every, t);
          EXPECT_TRUE(t.above()) << n << " variant " << variant << " bound " << bound;
          EXPECT_GT(got, bound) << n << " variant " << variant << " bound " << bound;
          EXPECT_LE(got, full) << n << " variant " << variant << " bound " << bound;
          if (got < full) ++stopped_early;
          ++cases;
        }
      }
    }
  }
  EXPECT_GT(stopped_early, cases / 4);

  // A light neighbour and then a deep one: the deep one's first row shows
  // the total is over the bound as soon as it is added, and the value is
  // below what finishing the light one first would give.
  const SimplePolygon deep = transformed_clone(l, transformation_from_d(DTransformation::from_valid(0.0f, 0.1f, 0.1f)));
  const float light_alone = add_pair_overlap_proxy(0.0f, 1.0f, inf, l, far);
  // The bound sits just under the two first rows' total.
  const auto first_row = [&](const SimplePolygon& other) {
    const float eps = 0.01f * std::max(l.diameter, other.diameter);
    return reference_measure(add_reference_row(0.0f, l.surrogate->poles.front(), other, eps), l, other);
  };
  const float first_rows = (0.0f + first_row(far)) + first_row(deep);
  ASSERT_GT(first_rows, light_alone);
  const float bound = std::nextafter(first_rows, 0.0f);
  t.start(bound, l);
  t.add_pair(far, 1.0f);
  EXPECT_FALSE(t.above());
  t.add_pair(deep, 1.0f);
  EXPECT_TRUE(t.above());
  EXPECT_TRUE(t.settle());
  EXPECT_GT(t.total(), bound);
  EXPECT_LT(t.total(), add_pair_overlap_proxy(light_alone, 1.0f, bound, l, deep));

  const std::vector<Met> three{{&far, 1.0f}, {&near[1], 1.0f}, {&near[2], 2.0f}};
  colvane::test::AllocationScope scope;
  float sum = 0.0f;
  for (int i = 0; i < 20; ++i) sum += tally(three, inf, 0, t) + tally(three, 0.5f * light_alone, 1, t);
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_GT(sum, 0.0f);
}

TEST(OverlapProxy, ContainerMeasureOutsideGrowsWithDistance) {
  const SimplePolygon container = polygon_from_rect(Rect{0, 0, 10, 5});
  float last = 0.0f;
  for (float x : {12.0f, 20.0f, 40.0f, 80.0f}) {
    const SimplePolygon s = rect_at(x, 1, x + 1, 2);
    const float v = container_overlap_proxy(s, container);
    EXPECT_GT(v, last) << x;
    last = v;
  }
  // Exactly: L = centre distance + a.
  const SimplePolygon s = rect_at(20, 1, 21, 2);
  const float dx = 20.5f - 5.0f, dy = 1.5f - 2.5f;
  const float l = std::sqrt(dx * dx + dy * dy) + 1.0f;
  const float h = std::sqrt(s.surrogate->hull_area);
  EXPECT_EQ(container_overlap_proxy(s, container), 2.0f * std::sqrt(l) * std::sqrt(h * h));
}

TEST(OverlapProxy, ContainerMeasureInsideTheBoxUsesTheSmallForm) {
  // An L-shaped container: the copy's box lies inside the container's box but
  // crosses its outline.
  const SimplePolygon container =
      SimplePolygon::create({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}).value();
  const SimplePolygon s = rect_at(6, 6, 8, 8);
  const float a = 4.0f;
  const float l = 0.0001f * a + (a - 4.0f);
  const float h = std::sqrt(s.surrogate->hull_area);
  EXPECT_EQ(container_overlap_proxy(s, container), 2.0f * std::sqrt(l) * std::sqrt(h * h));
  EXPECT_GT(container_overlap_proxy(s, container), 0.0f);
  // Partly outside the box: a - the area inside counts.
  const SimplePolygon half_out = rect_at(9, 1, 11, 2);
  const float l2 = 0.0001f * 2.0f + (2.0f - 1.0f);
  const float h2 = std::sqrt(half_out.surrogate->hull_area);
  EXPECT_EQ(container_overlap_proxy(half_out, container), 2.0f * std::sqrt(l2) * std::sqrt(h2 * h2));
}

TEST(OverlapProxy, MissingSurrogateAndAllocations) {
  const SimplePolygon bare = SimplePolygon::create({{0, 0}, {1, 0}, {1, 1}}).value();
  const SimplePolygon a = rect_at(0, 0, 1, 1);
  const SimplePolygon container = polygon_from_rect(Rect{0, 0, 10, 5});
  for (auto f : {+[](const SimplePolygon& x, const SimplePolygon& y) { return pair_overlap_proxy(x, y); }}) {
    EXPECT_THROW(f(bare, a), BrokenInvariant);
    EXPECT_THROW(f(a, bare), BrokenInvariant);
  }
  try {
    container_overlap_proxy(bare, container);
    FAIL();
  } catch (const BrokenInvariant& e) {
    EXPECT_STREQ(e.what(), "surrogate not generated");
  }
  colvane::test::AllocationScope scope;
  float sum = 0.0f;
  for (int i = 0; i < 100; ++i) sum += pair_overlap_proxy(a, a) + container_overlap_proxy(a, container);
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_GT(sum, 0.0f);
}

}  // namespace
}  // namespace pelorin
