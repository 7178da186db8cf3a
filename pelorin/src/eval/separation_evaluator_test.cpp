/*
 * Checks the separation evaluator on squares in a 20 × 10 strip: the edge order, the effect of the
 * bound, the exact loss, containment and memory use. Fixture places three copies, builds the
 * tracker from their layout and hands out evaluators that share its buffer and collector. Expected
 * losses are recomputed from the overlap measures on a freshly transformed clone, so they do not
 * depend on what the evaluator left in its buffer.
 */
#include "eval/separation_evaluator.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "quantify/overlap_proxy.hpp"
#include "test_support/allocation_counter.hpp"
#include "testing/fixtures.hpp"

namespace pelorin {
namespace {

using test::at;

TEST(SeparationEvaluator, BitReversedEdgeOrder) {
  auto order = [](std::size_t n) {
    std::vector<std::size_t> out;
    const unsigned bits = bit_width_of(n);
    for (std::size_t c = 0; c < (std::size_t{1} << bits); ++c) {
      const std::size_t i = bit_reversed(c, bits);
      if (i < n) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(order(5), (std::vector<std::size_t>{0, 4, 2, 1, 3}));
  // Four has bit width 3, so eight values are tried and half of them, 4, 6, 5 and 7, are dropped.
  EXPECT_EQ(order(4), (std::vector<std::size_t>{0, 2, 1, 3}));
  EXPECT_EQ(order(1), (std::vector<std::size_t>{0}));
  EXPECT_EQ(order(6), (std::vector<std::size_t>{0, 4, 2, 1, 5, 3}));
}

// Three 2 x 2 squares: A (moving) at (3, 3), B at (8, 1.5), C at (3, 8) on a 20 x 10 strip.
struct Fixture {
  // The order of the members matters, because they are initialised as declared: problem must exist
  // before copies are placed in it, and all three copies must be placed before tracker reads the
  // layout.
  colvane::SPProblem problem;
  colvane::PlacedItemKey a, b, c;
  CollisionTracker tracker;
  colvane::SimplePolygon buffer;
  SeparationCollector collector;

  static colvane::SPProblem make() {
    return colvane::SPProblem::create(test::make_instance({test::rect_item(2.0f, 2.0f, 3)}, 10.0f, 20.0f));
  }
  Fixture()
      : problem(make()),
        a(problem.place_item(0, at(3, 3))),
        b(problem.place_item(0, at(8, 1.5f))),
        c(problem.place_item(0, at(3, 8))),
        tracker(problem.layout),
        buffer(*problem.instance->items[0].shape) {}

  // The evaluator points into this fixture and must not outlive it. Dereferencing
  // hazard_index_of(a) needs A to be registered in the engine.
  SeparationEvaluator evaluator() {
    return SeparationEvaluator(problem.layout.cde, tracker, *problem.instance->items[0].shape, buffer, a,
                               *problem.layout.cde.hazard_index_of(a), collector);
  }
  const colvane::SimplePolygon& shape_of(colvane::PlacedItemKey k) { return *problem.layout.placed_items.at(k).shape; }
};

TEST(SeparationEvaluator, ClearBoundKeepsFreeCandidatesClearAndRejectsAnyCollision) {
  Fixture f;
  auto ev = f.evaluator();
  const SampleEval own = ev.evaluate(at(3, 3), SampleEval::clear(0.0f));  // its own hazard is ignored
  EXPECT_TRUE(own.is_clear());
  EXPECT_EQ(own.value, 0.0f);
  EXPECT_TRUE(ev.evaluate(at(14, 5), SampleEval::clear(0.0f)).is_clear());
  // The square spans y 2 to 4 and B reaches up to 2.5, so they overlap by 0.5 in height.
  EXPECT_TRUE(ev.evaluate(at(7.5f, 3), SampleEval::clear(0.0f)).is_invalid());   // touches B
  EXPECT_TRUE(ev.evaluate(at(0.5f, 5), SampleEval::clear(0.0f)).is_invalid());   // sticks out
  EXPECT_TRUE(ev.evaluate(at(40.0f, 5), SampleEval::clear(0.0f)).is_invalid());  // beyond the tree
  EXPECT_EQ(ev.n_evals(), 5u);
}

TEST(SeparationEvaluator, CollisionBoundGivesTheExactWeightedLossOrInvalid) {
  Fixture f;
  const std::size_t ia = f.tracker.index_of(f.a), ib = f.tracker.index_of(f.b);
  // pair_index gets the smaller index first, then the number of copies. The pair weight of 2
  // differs from the container weight of 3, so mixing them up would change the sum.
  f.tracker.pair_entries()[CollisionTracker::pair_index(std::min(ia, ib), std::max(ia, ib), 3)].weight = 2.0f;
  f.tracker.container_entries()[ia].weight = 3.0f;
  auto ev = f.evaluator();

  // Overlapping B and leaving the strip at the bottom.
  const colvane::DTransformation d = at(7.0f, 0.5f);
  // The Invalid bound sets an infinite limit, so the loss is summed to the end. The square spans y
  // -0.5 to 1.5 and shares a 1 × 1 area with B.
  const SampleEval e = ev.evaluate(d, SampleEval::invalid());
  ASSERT_TRUE(e.is_collision());
  colvane::SimplePolygon moved = colvane::transformed_clone(*f.problem.instance->items[0].shape,
                                                            colvane::transformation_from_d(d));
  const float pair = pair_overlap_proxy(moved, f.shape_of(f.b)) * 2.0f;
  const float cont = container_overlap_proxy(moved, *f.problem.layout.container.outer_cd) * 3.0f;
  // The edges meet both; whichever comes first, the sum is one of the two orders.
  EXPECT_TRUE(e.value == pair + cont || e.value == cont + pair) << e.value << " " << pair << " " << cont;

  // Twice the loss leaves room, so this bound must not alter the result, while half of it is
  // exceeded and gives Invalid.
  EXPECT_EQ(compare(ev.evaluate(d, SampleEval::collision(e.value * 2.0f)), e), EvalOrdering::Equal);
  EXPECT_TRUE(ev.evaluate(d, SampleEval::collision(e.value * 0.5f)).is_invalid());
  // A Clear bound rejects it too; an Invalid bound never rejects.
  EXPECT_TRUE(ev.evaluate(d, SampleEval::clear(5.0f)).is_invalid());
}

TEST(SeparationEvaluator, ContainmentIsFound) {
  // A small square wholly inside a large one meets none of its edges.
  auto p = colvane::SPProblem::create(
      test::make_instance({test::rect_item(1.0f, 1.0f), test::rect_item(6.0f, 6.0f)}, 10.0f, 20.0f));
  const auto small = p.place_item(0, at(15, 5));
  const auto big = p.place_item(1, at(5, 5));
  CollisionTracker t(p.layout);
  colvane::SimplePolygon buf = *p.instance->items[0].shape;
  SeparationCollector col;
  SeparationEvaluator ev(p.layout.cde, t, *p.instance->items[0].shape, buf, small, *p.layout.cde.hazard_index_of(small), col);
  // The small square spans x 4.7 to 5.7 and y 4.4 to 5.4, well within the large one's 2 to 8 on
  // both axes.
  const SampleEval e = ev.evaluate(at(5.2f, 4.9f), SampleEval::invalid());
  ASSERT_TRUE(e.is_collision());
  colvane::SimplePolygon moved = colvane::transformed_clone(*p.instance->items[0].shape,
                                                            colvane::transformation_from_d(at(5.2f, 4.9f)));
  // No weight factor appears here, which holds only while a new tracker starts its pair weights at
  // 1.
  EXPECT_EQ(e.value, pair_overlap_proxy(moved, *p.layout.placed_items.at(big).shape));
}

TEST(SeparationEvaluator, EvaluationAllocatesNothingAfterWarmUp) {
  Fixture f;
  auto ev = f.evaluator();
  // A colliding candidate with no limit is scored in full, so buffers grow before the count
  // starts.
  ev.evaluate(at(7.0f, 0.5f), SampleEval::invalid());
  colvane::test::AllocationScope scope;
  for (int i = 0; i < 200; ++i) {
    const float x = 0.1f * static_cast<float>(i);
    ev.evaluate(at(x, 3.0f, 0.05f * static_cast<float>(i)), SampleEval::collision(50.0f));
    // At y 9.5 the unrotated square reaches 10.5, past the strip's edge at 10, so these calls
    // always have an exterior share to score.
    ev.evaluate(at(x, 9.5f), SampleEval::invalid());
  }
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace pelorin
