/*
 * Checks the outline helpers on small shapes whose results can be worked out by hand. Cleaning is
 * tested through a table of kept-point counts and refusals around the tolerance; the other tests
 * cover signed area, the choice of usable holes, turned boxes and the fit across a roll. Exact
 * comparisons stand where the result is exact, near ones where a rounded sine or cosine enters.
 */
#include "outline/outline.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zeft::nesting {
namespace {

// Runs counterclockwise from its lower corner, so its signed area is positive.
Outline square(float s, float x = 0, float y = 0) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

TEST(CleanOutline, Cases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Outline in;
    std::size_t kept;     // 0: refused
    const char* refusal;
  };
  const char* not_a_number = "the outline contains a point that is not a number";
  const char* too_few = "an outline needs at least three distinct points";
  // In "near closing repeats" the last point is dropped as a neighbour of the one before it, and
  // that one then goes as a repeat of the first. The 0.00015 step appears twice on purpose: it
  // merges at 200 in, where the tolerance scales up, and is kept at 50 in, where the 0.0001 floor
  // applies.
  const Case cases[] = {
      {"closing repeat", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 4, ""},
      {"near closing repeats", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.00005f, 0}, {0, 0.00003f}}, 4, ""},
      {"0.00005 away under 100 in", {{0, 0}, {50, 0}, {50.00005f, 0}, {50, 50}, {0, 50}}, 4, ""},
      {"0.00015 away at 200 in (tol 0.00019)", {{0, 0}, {200, 0}, {200, 0.00015f}, {200, 200}}, 3, ""},
      {"0.00025 away at 200 in kept", {{0, 0}, {200, 0}, {200, 0.00025f}, {200, 200}}, 4, ""},
      {"0.00015 away at 50 in kept", {{0, 0}, {50, 0}, {50, 0.00015f}, {50, 50}}, 4, ""},
      {"two of three coincide", {{0, 0}, {1, 1}, {1, 1}}, 0, too_few},
      {"two points", {{0, 0}, {1, 1}}, 0, too_few},
      {"empty", {}, 0, too_few},
      {"not-a-number first, before too few", {{nan, 0}, {1, 1}}, 0, not_a_number},
      {"infinite coordinate", {{0, 0}, {1, 0}, {1, inf}, {0, 1}}, 0, not_a_number},
  };
  for (const Case& c : cases) {
    auto r = clean_outline(c.in);
    if (c.kept == 0) {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error(), c.refusal) << c.name;
    } else {
      ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
      EXPECT_EQ(r->size(), c.kept) << c.name;
    }
  }
  // A run of near-equal points collapses onto its first point.
  auto r = clean_outline({{0, 0}, {1, 0}, {1.00005f, 0.00005f}, {1.00009f, 0}, {1, 1}});
  ASSERT_TRUE(r.has_value());
  // The first point of the run survives unchanged; no average is taken.
  EXPECT_EQ((*r)[1], (Point2{1, 0}));
  EXPECT_EQ((*r)[2], (Point2{1, 1}));
}

TEST(OutlineTools, AreaHolesAndParts) {
  EXPECT_FLOAT_EQ(shoelace_area(square(2)), 4.0f);
  // The same square walked clockwise changes only the sign.
  EXPECT_FLOAT_EQ(shoelace_area({{0, 0}, {0, 2}, {2, 2}, {2, 0}}), -4.0f);

  // Holes: a two-point hole and a 0.0005 sq in hole are passed over; the position moves past them.
  const std::vector<Outline> holes = {{{1, 1}, {2, 2}}, square(0.02236f, 1, 1), square(1, 3, 3)};
  std::size_t pos = 0;
  auto first = first_usable_contour(holes, pos);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, square(1, 3, 3));
  // The position ends one past the contour returned, which was index 2, so a further call finds
  // the list used up and does not start over.
  EXPECT_EQ(pos, 3u);
  EXPECT_FALSE(first_usable_contour(holes, pos).has_value());

  // The small square's area is 0.02236 squared, about 0.0005 and under the 0.001 minimum, so no
  // usable hole is left and the simple form is chosen.
  auto simple = part_items(square(10), {{{1, 1}, {2, 2}}, square(0.02236f, 1, 1)});
  EXPECT_TRUE(std::holds_alternative<colvane::ExtSimple>(simple.value));
  auto holed = part_items(square(10), {square(1, 3, 3), {{5, 5}, {6, 6}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}});
  ASSERT_TRUE(std::holds_alternative<colvane::ExtWithHoles>(holed.value));
  const auto& wh = std::get<colvane::ExtWithHoles>(holed.value);
  // The two-point hole in the middle is dropped, so index 1 is the third hole of the input.
  ASSERT_EQ(wh.holes.size(), 2u);
  EXPECT_EQ(wh.holes[1].size(), 4u);  // cleaned: the closing repeat is gone
}

TEST(OutlineTools, TurningAndBoxes) {
  const Outline r = rotate_translate({{1, 0}}, 90, 5, 6);
  // The cosine of 90 degrees is not exactly zero in single precision, so x needs a tolerance.
  EXPECT_NEAR(r[0].x, 5.0f, 1e-6f);
  EXPECT_FLOAT_EQ(r[0].y, 7.0f);
  // A 30 x 20 rectangle, 30 along y: at 90 degrees it spans 30 along x and 20 along y.
  const Outline rect = {{0, 0}, {20, 0}, {20, 30}, {0, 30}};
  const RotatedBox b = rotated_bbox(rect, 90);
  // A quarter turn sends (x, y) to (-y, x), so x runs from -30 to 0 and y from 0 to 20.
  EXPECT_NEAR(b.x0, -30.0f, 1e-5f);
  EXPECT_NEAR(b.y0, 0.0f, 1e-5f);
  EXPECT_NEAR(b.width, 30.0f, 1e-5f);
  EXPECT_NEAR(b.height, 20.0f, 1e-5f);
}

TEST(OutlineTools, RotationSetsAndFitAcrossRoll) {
  EXPECT_EQ(rotation_set(RotationMode::none), std::vector<float>{0});
  EXPECT_EQ(rotation_set(RotationMode::quarter), (std::vector<float>{0, 90, 180, 270}));
  const auto free = rotation_set(RotationMode::free);
  ASSERT_EQ(free.size(), 24u);
  EXPECT_EQ(free[1], 15.0f);
  EXPECT_EQ(free.back(), 345.0f);

  const Outline rect = {{0, 0}, {20, 0}, {20, 30}, {0, 30}};  // 30 in along y
  EXPECT_FALSE(fits_across_roll(rect, RotationMode::none, 24));
  EXPECT_TRUE(fits_across_roll(rect, RotationMode::quarter, 24));
  EXPECT_TRUE(fits_across_roll(rect, RotationMode::free, 24));
  // At 0 degrees the extent is exactly 30, so this pins that an exact fit is accepted.
  EXPECT_TRUE(fits_across_roll(rect, RotationMode::none, 30));
  // A 40 x 40 square fits nowhere on a 30 in roll, whatever the angle.
  EXPECT_FALSE(fits_across_roll(square(40), RotationMode::free, 30));
}

}  // namespace
}  // namespace zeft::nesting
