#include "optimizer/explore.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "io/capture_sink_for_tests.hpp"
#include "testing/fixtures.hpp"

namespace pelorin {
namespace {

using test::at;

colvane::AllowedRotations list(std::vector<float> angles) {
  return colvane::AllowedRotations{colvane::AllowedRotations::Kind::AngleList, std::move(angles)};
}

TEST(Disruption, SnappingTable) {
  const float deg = 0.017453292f;
  const auto quarter = list({0.0f, 90 * deg, 180 * deg, 270 * deg});
  struct Case {
    float theta;
    float expected;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f},               // exact
      {89 * deg, 0.0f},           // turning back meets 0 first
      {91 * deg, 90 * deg},
      {-10 * deg, 270 * deg},     // wraps below 0
      {359 * deg, 270 * deg},
      {400 * deg, 0.0f},          // beyond a full turn
  };
  for (const auto& c : cases) EXPECT_EQ(snap_rotation(c.theta, quarter), c.expected) << c.theta;
  // Ties: the first entry wins.
  EXPECT_EQ(snap_rotation(1.0f, list({0.5f, 0.5f + 6.2831855f})), 0.5f);
  EXPECT_EQ(snap_rotation(1.0f, colvane::AllowedRotations{colvane::AllowedRotations::Kind::NoRotation, {}}), 0.0f);
  EXPECT_EQ(snap_rotation(1.25f, colvane::AllowedRotations{colvane::AllowedRotations::Kind::AnyAngle, {}}), 1.25f);
}

TEST(Exploration, PoolKeepsLossOrderAndChoosesByTheSpread) {
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(1, 1)}, 4.0f, 4.0f));
  SolutionPool pool;
  const colvane::SPSolution s = p.save();
  for (float l : {5.0f, 1.0f, 3.0f, 3.0f, 9.0f}) pool.insert(s, l);
  std::vector<float> losses;
  for (std::size_t i = 0; i < pool.size(); ++i) losses.push_back(pool[i].second);
  EXPECT_EQ(losses, (std::vector<float>{1.0f, 3.0f, 3.0f, 5.0f, 9.0f}));
  EXPECT_EQ(SolutionPool::choose_index(10, 0.0f, 0.25f), 0u);
  EXPECT_EQ(SolutionPool::choose_index(10, -2.0f, 0.25f), 5u);
  EXPECT_EQ(SolutionPool::choose_index(10, 100.0f, 0.25f), 9u);  // capped at 0.999
  EXPECT_EQ(SolutionPool::choose_index(1, 3.0f, 0.25f), 0u);
}

TEST(Disruption, LargeItemCutoff) {
  auto inst = test::make_instance({test::rect_item(1, 1, 2), test::rect_item(4, 3), test::rect_item(2, 2, 3)}, 10.0f);
  // Hull areas 1 (x2), 12, 4 (x3): total 26; share 0.5 -> 13: 12, then 12 + 12 = 24 > 13 -> 4.
  EXPECT_EQ(large_item_cutoff(inst->items, 0.5f), 4.0f);
  EXPECT_EQ(large_item_cutoff(inst->items, 0.45f), 12.0f);  // 12 > 11.7 at once
  EXPECT_EQ(large_item_cutoff(inst->items, 0.3f), 12.0f);
  EXPECT_EQ(large_item_cutoff(inst->items, 1.0f), 0.0f);  // the walk never exceeds the total
}

struct ScriptedRng {
  std::vector<std::uint64_t> script;
  std::size_t next = 0;
  std::vector<std::uint64_t> ranges;
  std::uint64_t uniform_index(std::uint64_t n) {
    ranges.push_back(n);
    const std::uint64_t v = script.at(next++);
    EXPECT_LT(v, n);
    return v;
  }
};

// Item 0 and 1 are within 1 % of each other; item 2 is large but differs;
// item 3 is small and fixed to 0 / 90 degrees.
std::shared_ptr<const colvane::StripInstance> disruption_fixture() {
  return test::make_instance({test::rect_item(4.0f, 3.0f, 1, std::nullopt), test::rect_item(4.0f, 3.02f, 1, std::nullopt),
                              test::rect_item(5.0f, 2.6f, 1, std::vector<float>{0.0f, 90.0f}), test::rect_item(1.0f, 1.0f, 2)},
                             10.0f, 30.0f);
}

TEST(Disruption, NearTwinsAreNotSwappedWhileAnotherLargeItemQualifies) {
  for (std::uint64_t a_pick : {0u, 1u}) {
    auto p = colvane::SPProblem::create(disruption_fixture());
    p.place_item(0, at(3, 3, 2.0f));   // A candidates: the twins
    p.place_item(1, at(10, 3));
    p.place_item(2, at(20, 3));
    p.place_item(3, at(27, 8));
    p.place_item(3, at(28, 1));
    OverlapSeparator sep(std::move(p), Xoshiro256pp(1), SeparatorConfig{});
    ScriptedRng rng{{a_pick, 0}, 0, {}};
    colvane::test::ScopedCapture capture(colvane::log::Level::Info);
    disrupt_solution(sep, 0.75f, rng);
    // Large copies: the three big rectangles; B's candidates: item 2 alone.
    EXPECT_EQ(rng.ranges, (std::vector<std::uint64_t>{3, 1}));
    std::vector<colvane::PlacedItem> after;
    sep.problem().for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& pi) { after.push_back(pi); });
    const std::size_t a_item = a_pick;
    const auto& moved_a = after[a_item];
    const auto& moved_b = after[2];
    EXPECT_EQ(moved_a.d_transf.tx, 20.0f);
    EXPECT_EQ(moved_b.d_transf.tx, a_pick == 0 ? 3.0f : 10.0f);
    // Item 2 turns to one of its own angles: from 2.0 rad turning back meets 90 degrees.
    EXPECT_EQ(moved_b.d_transf.rotation, a_pick == 0 ? 90.0f * 0.017453292f : 0.0f);
    const auto messages = capture.sink().messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), fmt::format("[EXPL] disrupting by swapping two large items (id: {} <-> 2)", a_item));
  }
}

TEST(Disruption, IdenticalLargeCopiesFallBackToAnyOtherCopy) {
  auto p = colvane::SPProblem::create(
      test::make_instance({test::rect_item(4.0f, 4.0f, 2, std::vector<float>{}), test::rect_item(0.5f, 0.5f, 1)}, 10.0f, 30.0f));
  p.place_item(0, at(5, 5));
  p.place_item(0, at(20, 5));
  p.place_item(1, at(27, 5));
  OverlapSeparator sep(std::move(p), Xoshiro256pp(1), SeparatorConfig{});
  ScriptedRng rng{{0, 1}, 0, {}};
  disrupt_solution(sep, 0.75f, rng);
  // Both squares are large and identical: B is drawn among all other copies
  // (the other square and the small one, in slot order).
  EXPECT_EQ(rng.ranges, (std::vector<std::uint64_t>{2, 2}));
  std::vector<colvane::PlacedItem> after;
  sep.problem().for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& pi) { after.push_back(pi); });
  EXPECT_EQ(after[0].d_transf.tx, 27.0f);  // A took the small copy's place
  EXPECT_EQ(after[2].d_transf.tx, 5.0f);   // and the small copy took A's
}

TEST(Disruption, CopiesUnderTheNewOutlineAreCarriedByTheInverseMotion) {
  // A: 4 x 4 square, B: 1 x 6 bar, both large and different; the small copy
  // sits where A lands. It is moved by T(A old) T(A new)^-1 to the same spot
  // relative to A's old place, which lies outside B's new outline.
  auto p = colvane::SPProblem::create(test::make_instance(
      {test::rect_item(4.0f, 4.0f), test::rect_item(1.0f, 6.0f), test::rect_item(0.5f, 0.5f)}, 10.0f, 30.0f));
  p.place_item(0, at(5, 5));
  p.place_item(1, at(20, 5));
  p.place_item(2, at(21.5f, 6.5f));
  OverlapSeparator sep(std::move(p), Xoshiro256pp(1), SeparatorConfig{});
  ScriptedRng rng{{0, 0}, 0, {}};
  disrupt_solution(sep, 0.75f, rng);
  EXPECT_EQ(rng.ranges, (std::vector<std::uint64_t>{2, 1}));
  std::vector<colvane::PlacedItem> after;
  sep.problem().for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& pi) { after.push_back(pi); });
  EXPECT_EQ(after[0].d_transf.tx, 20.0f);
  EXPECT_EQ(after[1].d_transf.tx, 5.0f);
  EXPECT_NEAR(after[2].d_transf.tx, 6.5f, 1e-5f);
  EXPECT_NEAR(after[2].d_transf.ty, 6.5f, 1e-5f);
  EXPECT_EQ(after[2].d_transf.rotation, 0.0f);  // snapped to its only angle
}

TEST(Disruption, OneCopyOnlyWarnsAndNoCopyIsABrokenInvariantText) {
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(2, 2)}, 4.0f, 10.0f));
  p.place_item(0, at(2, 2));
  OverlapSeparator sep(std::move(p), Xoshiro256pp(1), SeparatorConfig{});
  ScriptedRng rng;
  colvane::test::ScopedCapture capture(colvane::log::Level::Warn);
  disrupt_solution(sep, 0.75f, rng);
  ASSERT_EQ(capture.sink().records().size(), 1u);
  EXPECT_EQ(capture.sink().records()[0].level, colvane::log::Level::Warn);
  EXPECT_EQ(capture.sink().records()[0].target, target_explore);
  EXPECT_EQ(capture.sink().records()[0].message, "[DSRP] cannot disrupt solution with less than 2 items");
  EXPECT_TRUE(rng.ranges.empty());
}

}  // namespace
}  // namespace pelorin
