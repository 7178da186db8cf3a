/*
 * Runs the placement search on small real layouts and checks its result, its repeatability and its
 * allocations. HandMade supplies an overlapping L among rectangles with room to spare. Each test
 * builds its CollisionTracker after the copies are placed, then a PlacementSearch from the
 * instance's items. The last test uses a strip in which the item cannot fit.
 */
#include "sample/search.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "eval/separation_evaluator.hpp"
#include "test_support/allocation_counter.hpp"
#include "testing/fixtures.hpp"

namespace pelorin {
namespace {

using test::at;

// Three 3 x 2 rectangles and one L in a strip 8 high and 16 wide; middle is the key of the L, the
// copy under search.
struct HandMade {
  colvane::SPProblem problem;
  colvane::PlacedItemKey middle;
  static colvane::SPProblem make() {
    return colvane::SPProblem::create(test::make_instance(
        {test::rect_item(3.0f, 2.0f, 3, std::nullopt), test::l_item(3.0f, 3.0f, 1.0f, 1)}, 8.0f, 16.0f));
  }
  HandMade() : problem(make()) {
    problem.place_item(0, at(3, 3));
    middle = problem.place_item(1, at(4.5f, 3.5f));  // overlaps both neighbours
    problem.place_item(0, at(6, 3));
    problem.place_item(0, at(12, 6));
  }
};

TEST(SearchPlacement, FindsNoWorsePlacementAndRepeatsItself) {
  Sample results[2];
  std::size_t evals[2];
  for (int run = 0; run < 2; ++run) {
    // Everything is rebuilt per run, because n_evals adds up over searches and the generator moves
    // on.
    HandMade h;
    CollisionTracker tracker(h.problem.layout);
    ASSERT_GT(tracker.overlap(h.middle), 0.0f);
    PlacementSearch search(h.problem.instance->items, SampleConfig{});
    Xoshiro256pp rng(99);
    results[run] = search.search_placement(h.problem, tracker, h.middle, rng);
    evals[run] = search.n_evals();

    // Its current placement, scored by the same evaluator.
    colvane::SimplePolygon buf = *h.problem.instance->items[1].shape;
    SeparationCollector col;
    // Built from the same layout, tracker and hazard key as the evaluator inside the search, so
    // both scores are on one scale.
    SeparationEvaluator ev(h.problem.layout.cde, tracker, *h.problem.instance->items[1].shape, buf, h.middle,
                           *h.problem.layout.cde.hazard_index_of(h.middle), col);
    const SampleEval current = ev.evaluate(at(4.5f, 3.5f), SampleEval::invalid());
    ASSERT_TRUE(current.is_collision());
    EXPECT_NE(compare(results[run].eval, current), EvalOrdering::Greater);
  }
  EXPECT_EQ(results[0].d_transf, results[1].d_transf);
  EXPECT_EQ(results[0].eval.kind, results[1].eval.kind);
  EXPECT_EQ(results[0].eval.value, results[1].eval.value);
  EXPECT_EQ(evals[0], evals[1]);
  EXPECT_GT(evals[0], 75u);  // 1 + 25 + 50 samples, then the descents
  // There is room to spare: the copy finds a free place.
  EXPECT_TRUE(results[0].eval.is_clear());
}

TEST(SearchPlacement, WarmSearchAllocatesNothing) {
  HandMade h;
  CollisionTracker tracker(h.problem.layout);
  PlacementSearch search(h.problem.instance->items, SampleConfig{});
  Xoshiro256pp rng(1);
  // Two searches warm the scratch; the five measured ones continue the same random sequence
  // instead of replaying it.
  search.search_placement(h.problem, tracker, h.middle, rng);
  search.search_placement(h.problem, tracker, h.middle, rng);
  colvane::test::AllocationScope scope;
  for (int i = 0; i < 5; ++i) search.search_placement(h.problem, tracker, h.middle, rng);
  EXPECT_EQ(scope.count(), 0u);
}

TEST(SearchPlacement, CopyTooLargeForTheBoxKeepsOnlyItsPlacementAndDescents) {
  // The 3 x 2 rectangle cannot fit a 1.5 high strip at any rotation: both
  // samplers are empty; the current placement is still refined.
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(3.0f, 2.0f, 1, std::nullopt)}, 1.5f, 10.0f));
  // This is half the strip height; the rectangle is at least 2 wide in every direction, so it must
  // stick out of the 1.5 strip.
  const auto k = p.place_item(0, at(5, 0.75f));
  CollisionTracker tracker(p.layout);
  PlacementSearch search(p.instance->items, SampleConfig{});
  Xoshiro256pp rng(3);
  const Sample s = search.search_placement(p, tracker, k, rng);
  EXPECT_TRUE(s.eval.is_collision());
  EXPECT_LT(search.n_evals(), 1000u);
}

}  // namespace
}  // namespace pelorin
