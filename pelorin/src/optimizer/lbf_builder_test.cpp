#include "optimizer/lbf_builder.hpp"

#include "eval/lbf_evaluator.hpp"
#include "sample/coord_descent.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "optimizer/work_counters.hpp"
#include "test_support/allocation_counter.hpp"
#include "testing/fixtures.hpp"
#include "testing/layout_check.hpp"

namespace pelorin {
namespace {

using test::at;

std::vector<colvane::PlacedItem> placed(const colvane::SPProblem& p) {
  std::vector<colvane::PlacedItem> out;
  p.for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& pi) { out.push_back(pi); });
  return out;
}

// The fine descent ends once its steps are below 0.001 x the smaller side,
// but that does not bound the distance left to the walls. The coarse descent
// may stop a few hundredths of the side above the floor (a failed vertical
// step only says the floor is nearer than that step), and the fine descent
// shrinks its vertical step on every failed diagonal or anti-diagonal step
// against the left wall, so it can spend its steps without drawing the
// vertical axis at all. Seed 29 does exactly that: six failed (anti-)diagonal
// steps, one horizontal success, one horizontal and one diagonal failure, and
// the copy stays 0.043 x side above the floor. Along the strip (the axis that
// weighs ten times more) the copy ends within 0.002 x side of the wall;
// across it, within 0.05 x side. Both hold over these 40 seeds.
TEST(LbfBuilder, FirstCopyOnAnEmptyStripLandsLeftAndBottom) {
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    auto inst = test::make_instance({test::rect_item(3.0f, 2.0f)}, 10.0f, 20.0f);
    auto problem = colvane::SPProblem::create(inst);
    LbfBuilder lbf(problem, Xoshiro256pp(seed));
    lbf.place_item(0);
    const auto copies = placed(problem);
    ASSERT_EQ(copies.size(), 1u);
    const colvane::Rect& b = copies[0].shape->bbox;
    const float side = 2.0f;
    EXPECT_GE(b.x_min, 0.0f);
    EXPECT_GE(b.y_min, 0.0f);
    EXPECT_LE(b.x_min, 0.002f * side) << seed;
    EXPECT_LE(b.y_min, 0.05f * side) << seed;
    EXPECT_EQ(problem.remaining_demand[0], 0u);
  }
}

TEST(LbfBuilder, AnItemThatFitsAtOnlyOneRotationGetsIt) {
  // 2 x 12 in a strip 4 high: only the 90 degree orientation fits.
  auto inst = test::make_instance({test::rect_item(2.0f, 12.0f, 1, std::vector<float>{0.0f, 90.0f, 45.0f})}, 4.0f, 30.0f);
  auto problem = colvane::SPProblem::create(inst);
  LbfBuilder lbf(problem, Xoshiro256pp(5));
  lbf.place_item(0);
  const auto copies = placed(problem);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].d_transf.rotation, inst->items[0].allowed_rotations.angles[1]);
  EXPECT_EQ(copies[0].d_transf.rotation, 90.0f * 0.017453292f);
  EXPECT_EQ(problem.strip.width, 30.0f);
}

TEST(LbfBuilder, AnItemTooTallEverywhereWidensThenRunsAway) {
  // 5 x 5 square in a strip 4 high, no rotation: widths 10 -> 12 -> 14.4 ...
  auto inst = test::make_instance({test::rect_item(5.0f, 5.0f)}, 4.0f, 10.0f);
  auto problem = colvane::SPProblem::create(inst);
  LbfBuilder lbf(problem, Xoshiro256pp(5));
  const float bound = 2.0f * inst->items[0].shape->diameter;  // about 14.14
  try {
    lbf.place_item(0);
    FAIL() << "no panic";
  } catch (const colvane::BrokenInvariant& e) {
    // 10 * 1.2 = 12 < bound: again; 12 * 1.2 = 14.4 > bound: stop.
    const float w = 1.2f * (1.2f * 10.0f);
    ASSERT_GT(w, bound);
    EXPECT_EQ(e.message(), fmt::format("strip-width is running away (>{:.3f}), item 0 does not seem to fit into the strip", w));
    EXPECT_EQ(e.message(), "strip-width is running away (>14.400), item 0 does not seem to fit into the strip");
    EXPECT_EQ(problem.strip.width, w);
  }
}

TEST(LbfBuilder, UnknownItemsAndItemsWithoutDemandAreBrokenInvariants) {
  auto inst = test::make_instance({test::rect_item(1.0f, 1.0f)}, 4.0f, 10.0f);
  auto problem = colvane::SPProblem::create(inst);
  LbfBuilder lbf(problem, Xoshiro256pp(1));
  EXPECT_THROW(lbf.place_item(1), colvane::BrokenInvariant);
  lbf.place_item(0);
  try {
    lbf.place_item(0);
    FAIL();
  } catch (const colvane::BrokenInvariant& e) {
    EXPECT_EQ(e.message(), "no copy of item 0 is left to place");
  }
  EXPECT_EQ(problem.strip.width, 10.0f);  // nothing widened
}

TEST(LbfBuilder, AnItemTooLongForTheStripWidensItUntilItFits) {
  auto inst = test::make_instance({test::rect_item(9.0f, 1.0f, 3)}, 4.0f, 5.0f);
  auto problem = colvane::SPProblem::create(inst);
  LbfBuilder lbf(problem, Xoshiro256pp(1));
  lbf.place_item(0);
  EXPECT_EQ(problem.strip.width, 1.2f * (1.2f * (1.2f * (1.2f * 5.0f))));  // 8.64 < 9 <= 10.368
  EXPECT_TRUE(test::layout_collisions(problem.layout).empty());
}

std::shared_ptr<const colvane::StripInstance> mixed_fixture() {
  return test::make_instance({test::rect_item(4.0f, 3.0f, 2, std::nullopt), test::l_item(5.0f, 4.0f, 1.5f, 2),
                              test::triangle_item(3.0f, 3.0f, 2), test::rect_item(2.0f, 1.0f, 3, std::vector<float>{0.0f, 90.0f}),
                              test::l_item(3.0f, 3.0f, 1.0f, 1, std::vector<float>{})},
                             8.0f);
}

std::vector<colvane::PlacedItem> construct(std::uint64_t seed) {
  auto problem = colvane::SPProblem::create(mixed_fixture());
  LbfBuilder lbf(problem, Xoshiro256pp(seed));
  lbf.construct();
  EXPECT_EQ(test::layout_collisions(problem.layout), std::vector<std::string>{});
  for (auto d : problem.remaining_demand) EXPECT_EQ(d, 0u);
  return placed(problem);
}

TEST(LbfBuilder, SeededConstructionIsCollisionFreeAndRepeatsItself) {
  const auto a = construct(17);
  const auto b = construct(17);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].item_id, b[i].item_id);
    EXPECT_EQ(a[i].d_transf, b[i].d_transf);
  }
  // Largest hull area x diameter first: the L of 5 x 4.
  EXPECT_EQ(a[0].item_id, 1u);
}

TEST(LbfBuilder, TheConstructionsEvaluationsCountInTheWorkCountersButNoIteration) {
  auto problem = colvane::SPProblem::create(mixed_fixture());
  LbfBuilder lbf(problem, Xoshiro256pp(17));
  const WorkCounts before = work_counters().read();
  lbf.construct();
  const WorkCounts after = work_counters().read();
  ASSERT_GT(lbf.n_evals(), 0u);
  EXPECT_EQ(after.evaluations - before.evaluations, lbf.n_evals());
  EXPECT_EQ(after.iterations, before.iterations);
}

TEST(LbfBuilder, ADescentStepAllocatesNothingAfterWarmUp) {
  auto inst = test::make_instance({test::l_item(5.0f, 4.0f, 1.5f)}, 8.0f, 20.0f);
  auto problem = colvane::SPProblem::create(inst);
  problem.place_item(0, at(3.0f, 3.0f));
  LbfEvaluator ev(problem.layout.cde, *inst->items[0].shape);
  Xoshiro256pp g(3);
  Sample start{at(10.0f, 4.0f), ev.evaluate(at(10.0f, 4.0f))};
  CoordinateDescent d(start, DescentSteps{1.0f, 0.001f, 0.1f, 0.001f}, true);
  d.draw_axis(g);
  d.step(ev, g);  // warm-up
  colvane::test::AllocationScope scope;
  for (int i = 0; i < 100 && !d.finished(); ++i) d.step(ev, g);
  for (int i = 0; i < 100; ++i) ev.evaluate(at(1.0f + 0.1f * static_cast<float>(i), 4.0f, 0.3f));
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace pelorin
