// Goldens computed independently by rng_golden.py (beside this file).
#include "util/rng.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"

namespace pelorin {
namespace {

// Expected outputs for one seed. splitmix and xoshiro each start from the seed itself; child1 and
// child2 belong to the first and second child taken from one parent, in that order.
struct GeneratorGolden {
  std::uint64_t seed;
  std::array<std::uint64_t, 4> splitmix;
  std::array<std::uint64_t, 4> xoshiro;
  std::array<std::uint64_t, 3> child1;
  std::array<std::uint64_t, 3> child2;
};

const GeneratorGolden kGoldens[] = {
    {0,
     {0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull, 0x06C45D188009454Full, 0xF88BB8A8724C81ECull},
     {0x53175D61490B23DFull, 0x61DA6F3DC380D507ull, 0x5C0FDF91EC9A7BFCull, 0x02EEBF8C3BBE5E1Aull},
     {0xE5489E9F4033F525ull, 0xCF57807F5CAA4422ull, 0x65BAA5F372C12EDEull},
     {0xCDC7600529FD16FEull, 0x91C9C96765054429ull, 0xB409CBDFBAC48E68ull}},
    {42,
     {0xBDD732262FEB6E95ull, 0x28EFE333B266F103ull, 0x47526757130F9F52ull, 0x581CE1FF0E4AE394ull},
     {0xD0764D4F4476689Full, 0x519E4174576F3791ull, 0xFBE07CFB0C24ED8Cull, 0xB37D9F600CD835B8ull},
     {0x4FBBC8A5D7EE027Bull, 0xCBF580142F9EED0Full, 0xE792208C7D75E47Dull},
     {0x2C6DB3940161E2CAull, 0xC800E5E3FA1D84D8ull, 0x6801B556DED60E43ull}},
};

TEST(Rng, GeneratorsAndChildrenMatchReferenceValues) {
  for (const auto& g : kGoldens) {
    SCOPED_TRACE(g.seed);
    SplitMix64 sm(g.seed);
    for (auto v : g.splitmix) EXPECT_EQ(sm.next(), v);

    Xoshiro256pp x(g.seed);
    for (auto v : g.xoshiro) EXPECT_EQ(x.next(), v);

    // x has already advanced by four outputs, so its children would get other seeds; a fresh
    // parent is needed. For seed 0 the first child is seeded with 0x53175D61490B23DF, the first
    // xoshiro value above.
    Xoshiro256pp parent(g.seed);
    Xoshiro256pp c1 = parent.child();
    Xoshiro256pp c2 = parent.child();
    for (auto v : g.child1) EXPECT_EQ(c1.next(), v);
    for (auto v : g.child2) EXPECT_EQ(c2.next(), v);
  }
}

// One generator runs through all three kinds of draw, so each expected value also depends on how
// many outputs the earlier draws took. Adding, removing or reordering a draw changes the values
// after it. The first output, 0xD0764D4F4476689F, is about 0.814 of 2^64, which is why the first
// index below 10 is 8.
TEST(Rng, DrawsMatchReferenceValuesForSeed42) {
  Xoshiro256pp g(42);
  std::vector<std::uint64_t> idx10, idx3;
  for (int i = 0; i < 5; ++i) idx10.push_back(g.uniform_index(10));
  for (int i = 0; i < 5; ++i) idx3.push_back(g.uniform_index(3));
  EXPECT_EQ(idx10, (std::vector<std::uint64_t>{8, 3, 9, 7, 7}));
  EXPECT_EQ(idx3, (std::vector<std::uint64_t>{1, 0, 1, 0, 2}));
  EXPECT_EQ(g.uniform_float(-2.0f, 5.0f), 1.916776180267334f);
  EXPECT_EQ(g.uniform_float(-2.0f, 5.0f), 3.9502086639404297f);
  EXPECT_EQ(g.uniform_float(-2.0f, 5.0f), 2.760045051574707f);
  EXPECT_EQ(g.uniform_float(-2.0f, 5.0f), -1.51328706741333f);
  EXPECT_EQ(g.standard_normal(), -1.2921384572982788f);
  EXPECT_EQ(g.standard_normal(), 1.6719523668289185f);
  EXPECT_EQ(g.standard_normal(), -1.0266735553741455f);
  EXPECT_EQ(g.standard_normal(), 1.2416311502456665f);
}

TEST(Rng, DrawsAreReproducibleForASeed) {
  Xoshiro256pp a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(a.uniform_index(1000003), b.uniform_index(1000003));
    ASSERT_EQ(a.uniform_float(0.5f, 0.75f), b.uniform_float(0.5f, 0.75f));
    ASSERT_EQ(a.standard_normal(), b.standard_normal());
  }
  // Equal states show that both generators also end at the same point, not just that the values
  // agreed.
  EXPECT_EQ(a.state(), b.state());
}

TEST(Rng, DrawsStayInTheirRanges) {
  Xoshiro256pp g(1);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_LT(g.uniform_index(7), 7u);
    const float f = g.uniform_float(1.0f, 1.0000002f);  // two floats wide: rounding up must not return b
    ASSERT_GE(f, 1.0f);
    ASSERT_LT(f, 1.0000002f);
  }
  // With n = 1 the high half of the product is 0 whatever x is, and the threshold is 0, so nothing
  // is redrawn.
  EXPECT_EQ(g.uniform_index(1), 0u);
}

TEST(Rng, FloatDrawNeverReturnsTheUpperBound) {
  // The largest 24-bit fraction rounds a + (b - a) * u up to b; the draw must
  // step back below it.
  const float r = uniform_float_from_bits(1.0f, 1.0000001f, ~std::uint64_t{0});
  // 1.0000001f is the float directly after 1.0f, so the step back can only land on 1.0f.
  EXPECT_LT(r, 1.0000001f);
  EXPECT_EQ(r, 1.0f);
  // Zero bits give u = 0, which shows that the lower bound itself can be drawn.
  EXPECT_EQ(uniform_float_from_bits(-3.0f, 5.0f, 0), -3.0f);
}

TEST(Rng, EmptyOrBrokenRangesAreBrokenInvariants) {
  Xoshiro256pp g(3);
  EXPECT_THROW(g.uniform_index(0), colvane::BrokenInvariant);
  // In order: equal bounds, reversed bounds, an infinite bound, a NaN, and two finite bounds whose
  // difference of 6e38 is beyond the largest float, about 3.4e38.
  for (auto [a, b] : std::vector<std::pair<float, float>>{{1.0f, 1.0f},
                                                            {2.0f, 1.0f},
                                                            {0.0f, INFINITY},
                                                            {NAN, 1.0f},
                                                            {-3e38f, 3e38f}}) {
    try {
      g.uniform_float(a, b);
      ADD_FAILURE() << a << " " << b;
    } catch (const colvane::BrokenInvariant& e) {
      EXPECT_STREQ(e.what(), "cannot sample empty range");
    }
  }
}

TEST(Rng, UniformIndexIsUnbiasedOnASmallRange) {
  Xoshiro256pp g(11);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) ++counts[g.uniform_index(3)];
  // The standard deviation of each count is about 82, so 400 allows nearly five of them. The seed
  // is fixed, so the outcome does not vary between runs.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

}  // namespace
}  // namespace pelorin
