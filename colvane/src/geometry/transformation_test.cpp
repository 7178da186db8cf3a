/*
 * Tests the guarded matrix operations and the rotation-plus-translation values they are built
 * from. Building is checked for the order of its NaN checks and for bit-exact sines and cosines
 * when angles repeat. Arithmetic is checked with infinities, and composing, undoing and
 * decomposing are checked by applying the results to points or comparing their fields within
 * tolerances.
 */
#include "geometry/transformation.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <type_traits>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "geometry/d_transformation.hpp"

namespace colvane {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

static_assert(std::is_trivially_copyable_v<Point> && std::is_trivially_copyable_v<Rect> &&
              std::is_trivially_copyable_v<Circle> && std::is_trivially_copyable_v<Edge> &&
              std::is_trivially_copyable_v<Transformation> && std::is_trivially_copyable_v<DTransformation>);

// Runs f and returns the message of the BrokenInvariant it throws, or a marker text that matches
// no expected message. Exceptions of other types pass through and fail the test.
std::string broken_text(auto&& f) {
  try {
    f();
  } catch (const BrokenInvariant& e) {
    return e.message();
  }
  return "<no BrokenInvariant>";
}

TEST(DTransformationConstruction, CheckOrder) {
  struct Case {
    float rotation, tx, ty;
    const char* text;
  };
  // Each row leaves the later fields NaN too, so the text shows which check came first.
  const Case cases[] = {
      {nan, nan, nan, "rotation is NaN"},
      {0.0f, nan, nan, "translation.0 is NaN"},
      {0.0f, 1.0f, nan, "translation.1 is NaN"},
  };
  for (const auto& c : cases) {
    auto d = DTransformation::create(c.rotation, c.tx, c.ty);
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(d.error(), c.text);
  }
  auto ok = DTransformation::create(0.5f, 1.0f, 2.0f);
  ASSERT_TRUE(ok.has_value());
  // The aggregate lists tx, ty, rotation, whereas create takes the rotation first.
  EXPECT_EQ(*ok, (DTransformation{1.0f, 2.0f, 0.5f}));
}

TEST(MatrixBuilding, NaNChecksInOrder) {
  EXPECT_EQ(broken_text([] { rotation_transformation(inf); }), "cos is NaN");
  // An infinite angle makes both sine and cosine NaN, and the translation is bad as well; the
  // cosine is reported because it is checked first.
  EXPECT_EQ(broken_text([] { transformation_from_d(DTransformation{nan, nan, inf}); }), "cos is NaN");
  EXPECT_EQ(broken_text([] { transformation_from_d(DTransformation{nan, nan, 0.0f}); }), "tx is NaN");
  EXPECT_EQ(broken_text([] { transformation_from_d(DTransformation{0.0f, nan, 0.0f}); }), "ty is NaN");
}

TEST(MatrixBuilding, RepeatedAnglesGiveTheBitsOfAFreshSineAndCosine) {
  // Angles met again and again, more distinct ones than are kept at a time,
  // with both zeros, the quarter turns and a NaN of every bit set among them.
  const float half_pi = std::numbers::pi_v<float> / 2.0f;
  // Eight angles compete for the four slots of the memo, so entries are replaced and computed
  // again. The two zeros compare equal as floats but have sines of different sign, which is why
  // the checks below compare bits.
  const float angles[] = {0.0f, half_pi, -0.0f, 2.0f * half_pi, 3.0f * half_pi, 1e-30f, -half_pi, 40000.5f};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(angles); ++i) {
      // The middle index is never i itself: i = 0 gives 3, i = 1 gives 0. The third call thus
      // repeats the first after one other angle has come between.
      for (const float theta : {angles[i], angles[(i * 5 + 3) % std::size(angles)], angles[i]}) {
        float s = 0.0f;
        float c = 0.0f;
        ::sincosf(theta, &s, &c);
        const Transformation r = rotation_transformation(theta);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.m[0]), std::bit_cast<std::uint32_t>(c)) << theta;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.m[3]), std::bit_cast<std::uint32_t>(s)) << theta;
        const Transformation d = transformation_from_d(DTransformation{1.0f, 2.0f, theta});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(d.m[4]), std::bit_cast<std::uint32_t>(c)) << theta;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(d.m[1]), std::bit_cast<std::uint32_t>(-s)) << theta;
      }
      // This is the bit pattern that marks an empty slot, so it may be answered from the memo; the
      // NaN values kept there must still raise the error.
      EXPECT_EQ(broken_text([] { rotation_transformation(std::bit_cast<float>(0xffffffffu)); }), "cos is NaN");
      EXPECT_EQ(broken_text([] { rotation_transformation(nan); }), "cos is NaN");
    }
  }
}

TEST(MatrixArithmetic, InfinityTimesZeroIsBrokenInvariantButInfinityPasses) {
  const Transformation with_inf = transformation_from_d(DTransformation{inf, 0.0f, 0.0f});
  // Alone, infinity passes.
  EXPECT_EQ(transform_point(with_inf, {0.0f, 0.0f}).x, inf);
  // Any product meets the zero of the third row: inf * 0 is NaN.
  const std::string text = broken_text([&] {
    Transformation m = with_inf;
    transformation_compose(m, rotation_transformation(0.5f));
  });
  EXPECT_EQ(text, "an operation on two never-NaN values gave NaN");
  // One cofactor multiplies the infinite tx by the zero in the third row, so the inverse fails
  // before it reaches the determinant.
  EXPECT_EQ(broken_text([&] { transformation_inverse(with_inf); }),
            "an operation on two never-NaN values gave NaN");
}

Point apply(const DTransformation& d, Point p) { return transform_point(transformation_from_d(d), p); }

TEST(DTransformations, ComposeAppliesSecondThenFirst) {
  const DTransformation a{3.0f, -1.0f, 0.7f};
  const DTransformation b{-2.0f, 5.0f, -1.9f};
  const DTransformation ab = compose_d_transformations(a, b);
  for (Point p : {Point{0.0f, 0.0f}, Point{1.0f, 2.0f}, Point{-4.0f, 0.5f}}) {
    const Point expected = apply(a, apply(b, p));
    const Point got = apply(ab, p);
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
  }
}

TEST(DTransformations, InternalUndoesPreTransformation) {
  const DTransformation pre{-12.5f, 3.25f, 0.0f};
  const DTransformation pres[] = {pre, DTransformation{4.0f, -7.0f, 1.1f}};
  const DTransformation ps[] = {{100.0f, 20.0f, 0.3f}, {-5.0f, 0.0f, -2.5f}, {0.0f, 0.0f, 3.0f}};
  for (const auto& q : pres) {
    for (const auto& p : ps) {
      // The composition applies q first and then p, so taking q out again must return p. For p
      // turned by 3.0 and q by 1.1 the sum 4.1 lies beyond pi, yet the angle must come back as
      // 3.0.
      const DTransformation back = internal_d_transformation(compose_d_transformations(p, q), q);
      // The tolerance grows with the value, as float rounding does: for tx = 100 it is about
      // 5.8e-5, and for tx = 0 just 1e-5.
      EXPECT_NEAR(back.tx, p.tx, 4 * std::abs(p.tx) * 1.2e-7f + 1e-5f);
      EXPECT_NEAR(back.ty, p.ty, 4 * std::abs(p.ty) * 1.2e-7f + 1e-5f);
      EXPECT_NEAR(back.rotation, p.rotation, 1e-6f);
    }
  }
}

TEST(DTransformations, DecomposeGivesAngleInMinusPiToPi) {
  const float three_half_pi = 3.0f * std::numbers::pi_v<float> / 2.0f;
  const DTransformation d = decompose(rotation_transformation(three_half_pi));
  // Three quarter turns come back as minus one quarter turn, the same rotation within the range.
  EXPECT_NEAR(d.rotation, -std::numbers::pi_v<float> / 2.0f, 1e-6f);
  EXPECT_EQ(d.tx, 0.0f);
  // Starts as the identity, and each call multiplies from the left, so the later step acts last.
  // Rotating first would leave the translation at (1, 2).
  Transformation m;
  transform_from_d(m, DTransformation{1.0f, 2.0f, 0.0f});
  rotate(m, std::numbers::pi_v<float> / 2.0f);
  // Translate, then rotate by 90 degrees: (1, 2) moves to (-2, 1).
  const DTransformation t = decompose(m);
  EXPECT_NEAR(t.tx, -2.0f, 1e-6f);
  EXPECT_NEAR(t.ty, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace colvane
