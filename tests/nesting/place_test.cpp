// Placement beside obstacles, judged by the independent check.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "oracle.hpp"
#include "outline/outline.hpp"
#include "place/candidate_walk.hpp"
#include "place/place.hpp"

namespace zeft::nesting {
namespace {

Outline rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

PlaceRequest blank(float length, float width, std::vector<NestPart> parts, std::vector<Outline> obstacles = {}) {
  PlaceRequest r;
  r.parts = std::move(parts);
  r.obstacles = std::move(obstacles);
  r.roll_length_in = length;
  r.roll_width_in = width;
  r.rotations = RotationMode::quarter;
  return r;
}

PlaceReply placed_ok(const PlaceRequest& request) {
  auto reply = place(request);
  EXPECT_TRUE(reply.has_value()) << reply.error();
  if (!reply) return {};
  const nest_check::Verdict v = oracle::check(request, *reply);
  EXPECT_TRUE(v.ok()) << v.first();
  return *reply;
}

// The turned box of a placed part: (x0, y0, width, height).
RotatedBox placed_box(const Outline& outline, const Placement& p) {
  return rotated_bbox(rotate_translate(outline, p.rotation_deg, p.translation_x, p.translation_y), 0);
}

TEST(Place, EmptyBlankLowAndHigh) {
  const Outline part = rect(5, 5, 9, 7);  // 4 x 2, away from the origin
  PlaceRequest low = blank(20, 10, {{"p", part, {}, 1}});
  const PlaceReply a = placed_ok(low);
  ASSERT_EQ(a.placements.size(), 1u);
  const RotatedBox b = placed_box(part, a.placements[0]);
  EXPECT_NEAR(b.x0, 0.001f, 1e-5f);
  EXPECT_NEAR(b.y0, 0.001f, 1e-5f);
  EXPECT_EQ(a.placements[0].rotation_deg, 0.0f);
  EXPECT_NEAR(a.used_length_in, 4.001f, 1e-3f);

  PlaceRequest high = low;
  high.across_from = AcrossFrom::high;
  const PlaceReply h = placed_ok(high);
  const RotatedBox hb = placed_box(part, h.placements[0]);
  EXPECT_NEAR(hb.x0, 0.001f, 1e-5f);
  EXPECT_NEAR(hb.y0 + hb.height, 10.0f - 0.001f, 1e-5f);
}

TEST(Place, BesideAnObstacleStripThePointRightOfItComesFirst) {
  // The obstacle covers the whole width from 0 to 9.5; the part's grid step is 2.
  const Outline part = rect(0, 0, 4, 4);
  const PlaceReply r = placed_ok(blank(30, 10, {{"p", part, {}, 1}}, {rect(0, 0, 9.5f, 10)}));
  ASSERT_EQ(r.placements.size(), 1u);
  const RotatedBox b = placed_box(part, r.placements[0]);
  EXPECT_NEAR(b.x0, 9.501f, 1e-4f);
  EXPECT_NEAR(b.y0, 0.001f, 1e-5f);
}

TEST(Place, QuarterTriesNoTurnEverywhereBeforeAQuarterTurn) {
  // Turned, the 2 x 5 part would fit in the 3 in gap above the obstacle at x = 0;
  // unturned it fits only past the obstacle, and that is where it goes.
  const Outline part = rect(0, 0, 2, 5);
  const PlaceReply r = placed_ok(blank(20, 10, {{"p", part, {}, 1}}, {rect(0, 0, 10, 7)}));
  ASSERT_EQ(r.placements.size(), 1u);
  EXPECT_EQ(r.placements[0].rotation_deg, 0.0f);
  EXPECT_NEAR(placed_box(part, r.placements[0]).x0, 10.001f, 1e-4f);
}

TEST(Place, ObstaclesOffTheBlankAreDroppedTouchingOnesKept) {
  const std::vector<Outline> obstacles = {
      rect(21, 2, 25, 4),   // beyond L: dropped
      rect(3, -5, 5, -1),   // below 0: dropped
      rect(20, 6, 24, 8),   // touches x = L: kept
      rect(0, -5, 2, 0),    // touches y = 0: kept
      {{0, 0}, {1, 1}},     // not an outline: dropped
  };
  // A part too large for the blank is unplaced; the used length is the obstacles' alone.
  const PlaceReply r = placed_ok(blank(20, 10, {{"huge", rect(0, 0, 30, 30), {}, 1}}, obstacles));
  EXPECT_TRUE(r.placements.empty());
  EXPECT_EQ(r.unplaced, std::vector<std::string>{"huge"});
  EXPECT_NEAR(r.used_length_in, 24.0f, 1e-3f);

  const PlaceReply none = placed_ok(blank(20, 10, {{"huge", rect(0, 0, 30, 30), {}, 1}}));
  EXPECT_EQ(none.used_length_in, 0.0f);
}

TEST(Place, LargestFirstEqualAreasInRequestOrderTooLargeUnplaced) {
  const PlaceReply r = placed_ok(blank(20, 10,
                                       {{"small", rect(0, 0, 1, 1), {}, 1},
                                        {"b1", rect(0, 0, 3, 2), {}, 1},
                                        {"huge", rect(0, 0, 25, 25), {}, 1},
                                        {"b2", rect(0, 0, 2, 3), {}, 1}}));
  ASSERT_EQ(r.placements.size(), 3u);
  EXPECT_EQ(r.placements[0].id, "b1");
  EXPECT_EQ(r.placements[1].id, "b2");
  EXPECT_EQ(r.placements[2].id, "small");
  EXPECT_EQ(r.unplaced, std::vector<std::string>{"huge"});
}

TEST(Place, ALongPartGoesRightOfEverythingWhenTheSpotBesideTheObstaclesIsTaken) {
  // The first obstacle leaves a strip 3.9 in high above it; the second one,
  // 0.5 in to its right, covers the whole width: the spot just right of the
  // first is taken. A 45 x 9.5 part goes first (largest area), right of the
  // second obstacle; the 100 x 4 part then only fits right of that one, and the
  // 3 x 3 part in the strip above the first obstacle.
  const std::vector<Outline> obstacles = {rect(0, 0, 10, 6), rect(10.5f, 0, 12, 10)};
  const Outline wide = rect(0, 0, 45, 9.5f);
  const Outline long_part = rect(0, 0, 100, 4);
  const Outline small = rect(0, 0, 3, 3);
  for (const bool turned : {false, true}) {
    // Given turned (4 across the roll, 100 along the width), it is placed with a quarter turn.
    const Outline given = turned ? rect(0, 0, 4, 100) : long_part;
    for (const float length : {400.0f, 1e6f}) {
      const PlaceReply r = placed_ok(
          blank(length, 10, {{"small", small, {}, 1}, {"long", given, {}, 1}, {"wide", wide, {}, 1}}, obstacles));
      ASSERT_EQ(r.placements.size(), 3u) << length << (turned ? " turned" : "");
      EXPECT_TRUE(r.unplaced.empty());
      EXPECT_EQ(r.placements[0].id, "wide");
      EXPECT_EQ(r.placements[1].id, "long");
      EXPECT_EQ(r.placements[2].id, "small");
      const RotatedBox w = placed_box(wide, r.placements[0]);
      EXPECT_NEAR(w.x0, 12.001f, 1e-3f);
      const RotatedBox l = placed_box(given, r.placements[1]);
      EXPECT_NEAR(l.x0, 57.002f, 1e-3f);
      EXPECT_NEAR(l.width, 100.0f, 1e-3f);
      EXPECT_NEAR(l.y0, 0.001f, 1e-4f);
      EXPECT_NEAR(r.placements[1].rotation_deg, turned ? 90.0f : 0.0f, 1e-3f);
      const RotatedBox s = placed_box(small, r.placements[2]);
      EXPECT_NEAR(s.x0, 0.001f, 1e-4f);
      EXPECT_NEAR(s.y0, 6.0f, 0.002f);
      EXPECT_NEAR(r.used_length_in, 157.002f, 1e-3f);
    }
  }
}

TEST(Place, AHugeBlankAnswersQuicklyAndRefusalsComeInOrder) {
  struct Huge {
    const char* what;
    PlaceRequest request;
    std::vector<std::string> unplaced;
  };
  const Huge huge[] = {
      {"beside an obstacle", blank(1e30f, 10, {{"p", rect(0, 0, 2, 2), {}, 1}}, {rect(0, 0, 3, 3)}), {}},
      // No spot anywhere (it touches both edges): the search ends at the
      // engine strip's end, not after 2^31 columns of the requested length.
      {"as wide as the blank", blank(1e30f, 10, {{"w", rect(0, 0, 10, 10), {}, 1}}), {"w"}},
      {"as wide as the blank, beside an obstacle",
       blank(1e30f, 10, {{"w", rect(0, 0, 10, 10), {}, 1}}, {rect(0, 0, 3, 3)}), {"w"}},
  };
  for (const Huge& c : huge) {
    const auto start = std::chrono::steady_clock::now();
    const PlaceReply r = placed_ok(c.request);
    EXPECT_EQ(r.unplaced, c.unplaced) << c.what;
    EXPECT_EQ(r.placements.size(), c.request.parts.size() - c.unplaced.size()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
  }

  struct Case {
    PlaceRequest request;
    const char* message;
  };
  const Case cases[] = {
      {blank(0, 0, {}), "Nothing to place — select a part first"},
      {blank(10, 0, {{"p", rect(0, 0, 1, 1), {}, 1}}), "The blank must have a width and a length"},
      {blank(INFINITY, 10, {{"p", rect(0, 0, 1, 1), {}, 1}}), "The blank must have a width and a length"},
      {blank(10, NAN, {{"p", rect(0, 0, 1, 1), {}, 1}}), "The blank must have a width and a length"},
      {blank(10, 10, {{"p", {{0, 0}, {1, 1}}, {}, 1}}), "part p has no usable outline"},
      {blank(10, 10, {{"line", {{0, 0}, {1, 1}, {2, 2}}, {}, 1}}),
       "\"line\" has no area to place — it is a line or a sliver, not a part"},
  };
  for (const Case& c : cases) {
    auto reply = place(c.request);
    ASSERT_FALSE(reply.has_value()) << c.message;
    EXPECT_EQ(reply.error(), c.message);
  }
  auto crossing = place(blank(10, 10, {{"bow", {{0, 0}, {4, 0}, {0, 4}, {5, 3}}, {}, 1}}));
  ASSERT_FALSE(crossing.has_value());
  EXPECT_TRUE(crossing.error().starts_with("the geometry could not be placed: Simple polygon contains intersecting edges"))
      << crossing.error();
}

TEST(CandidateWalk, GridAndBesidePointsMergeInOrder) {
  // Step 2, 2 columns (x 0, 2), rows y 0, 2; beside points at (0, 2) (equal to a grid
  // point: the grid point comes first, the copy is left out), (1, 5) and (2, 0.0000005).
  const std::vector<Point2> beside = {{0, 2}, {1, 5}, {2, 0.0000005f}};
  CandidateWalk walk(2, 1, 1, beside);
  std::vector<Point2> seen;
  std::vector<bool> grid;
  Point2 p;
  bool on_grid = false;
  while (walk.next(p, on_grid)) {
    seen.push_back(p);
    grid.push_back(on_grid);
  }
  EXPECT_EQ(seen, (std::vector<Point2>{{0, 0}, {0, 2}, {1, 5}, {2, 0}, {2, 2}}));
  EXPECT_EQ(grid, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(grid_count(1e30f, 0.25f), 2147483647);
  EXPECT_EQ(grid_count(-3, 0.25f), 0);
  EXPECT_EQ(grid_count(NAN, 0.25f), 0);
}

}  // namespace
}  // namespace zeft::nesting
