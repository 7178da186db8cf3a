/*
 * Exercises the coordinate descent with evaluators whose scores can be worked out by hand, so no
 * layout or collision engine is needed. Each test scores its start first and hands that score in
 * with the Sample. Some tests then run a whole descent, while others draw axes until the wanted
 * one comes up and take single steps to see the exact factors. Fixed seeds make the draws
 * repeatable.
 */
#include "sample/coord_descent.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/allocation_counter.hpp"
#include "util/rng.hpp"

namespace pelorin {
namespace {

// Clear with the squared distance to a target; records rotations it was asked about.
struct BowlEvaluator {
  // These come first so that BowlEvaluator{3.0f, -2.0f} sets the target and leaves the other
  // fields at their defaults.
  float cx = 0.0f, cy = 0.0f;
  bool rotation_seen = false;
  int evaluations = 0;
  SampleEval evaluate(const colvane::DTransformation& d, const SampleEval&) {
    ++evaluations;
    // The starts have rotation 0, so a nonzero value can only come from a step along the rotation
    // axis.
    if (d.rotation != 0.0f) rotation_seen = true;
    const float dx = d.tx - cx, dy = d.ty - cy;
    return SampleEval::clear(dx * dx + dy * dy);
  }
};

struct InvalidEvaluator {
  SampleEval evaluate(const colvane::DTransformation&, const SampleEval&) { return SampleEval::invalid(); }
};

Sample start_at(float x, float y, SampleEval e) {
  Sample s;
  s.d_transf.tx = x;
  s.d_transf.ty = y;
  s.eval = e;
  return s;
}

TEST(CoordinateDescent, WithoutRotationTheRotationAxisIsNeverPicked) {
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    Xoshiro256pp g(seed);
    BowlEvaluator ev{3.0f, -2.0f};
    // The rotation step is nonzero, so a rotation axis drawn here would show up in rotation_seen.
    const DescentSteps steps{1.0f, 0.01f, 0.1f, 0.001f};
    const Sample out = CoordinateDescent::run(start_at(0, 0, ev.evaluate({}, {})), ev, steps, false, g);
    ASSERT_FALSE(ev.rotation_seen) << seed;
    EXPECT_EQ(out.d_transf.rotation, 0.0f);
  }
}

TEST(CoordinateDescent, WithRotationTheRotationAxisComesUp) {
  int seen = 0;
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    Xoshiro256pp g(seed);
    BowlEvaluator ev{3.0f, -2.0f};
    const DescentSteps steps{1.0f, 0.01f, 0.1f, 0.001f};
    CoordinateDescent::run(start_at(0, 0, ev.evaluate({}, {})), ev, steps, true, g);
    seen += ev.rotation_seen ? 1 : 0;
  }
  EXPECT_EQ(seen, 20);
}

TEST(CoordinateDescent, ConvergesOnABowlAndRepeatsForASeed) {
  const DescentSteps steps{1.0f, 0.001f, 0.0f, 0.0f};
  Sample outs[2];
  for (auto& out : outs) {
    // Generator and evaluator are rebuilt for each run; one shared generator would carry its state
    // over and break the exact comparison below.
    Xoshiro256pp g(77);
    BowlEvaluator ev{3.3f, -2.7f};
    out = CoordinateDescent::run(start_at(0, 0, ev.evaluate({}, {})), ev, steps, false, g);
  }
  EXPECT_NEAR(outs[0].d_transf.tx, 3.3f, 0.01f);
  EXPECT_NEAR(outs[0].d_transf.ty, -2.7f, 0.01f);
  EXPECT_EQ(outs[0].d_transf, outs[1].d_transf);
}

TEST(CoordinateDescent, StepFactorsAndAxisRules) {
  Xoshiro256pp g(4);
  {
    // Failure on a diagonal: both steps by sqrt(0.5), a new axis drawn.
    InvalidEvaluator ev;
    CoordinateDescent d(start_at(0, 0, SampleEval::clear(1.0f)), DescentSteps{1.0f, 0.1f, 1.0f, 0.1f}, false);
    while (d.axis() != CoordinateDescent::Axis::Diagonal) d.draw_axis(g);
    d.step(ev, g);
    // The start step is 1.0, so the product is exact; two such failures shrink a step about as
    // much as one halving.
    EXPECT_EQ(d.step_x(), std::sqrt(0.5f));
    EXPECT_EQ(d.step_y(), std::sqrt(0.5f));
    EXPECT_EQ(d.current().d_transf.tx, 0.0f);  // Invalid is worse than the current Clear
  }
  {
    // Success on the horizontal axis: step x 1.1, same axis again.
    BowlEvaluator ev{10.0f, 0.0f};
    CoordinateDescent d(start_at(0, 0, ev.evaluate({}, {})), DescentSteps{1.0f, 0.1f, 1.0f, 0.1f}, false);
    while (d.axis() != CoordinateDescent::Axis::Horizontal) d.draw_axis(g);
    // From x = 0 the candidates x = 1 and x = -1 score 81 and 121 against the current 100, so x =
    // 1 wins.
    d.step(ev, g);
    EXPECT_EQ(d.step_x(), 1.1f);
    EXPECT_EQ(d.step_y(), 1.0f);
    EXPECT_EQ(d.current().d_transf.tx, 1.0f);
    EXPECT_EQ(d.axis(), CoordinateDescent::Axis::Horizontal);
    // No axis is drawn in between: this step starts at x = 1 with the enlarged step 1.1.
    d.step(ev, g);
    EXPECT_EQ(d.current().d_transf.tx, 1.0f + 1.1f);
  }
  {
    // An equal candidate is taken but counts as a failure.
    struct Flat {
      SampleEval evaluate(const colvane::DTransformation&, const SampleEval&) { return SampleEval::clear(0.0f); }
    } ev;
    CoordinateDescent d(start_at(0, 0, SampleEval::clear(0.0f)), DescentSteps{1.0f, 0.1f, 1.0f, 0.1f}, false);
    while (d.axis() != CoordinateDescent::Axis::Vertical) d.draw_axis(g);
    // Both candidates tie with the current 0.0; the sample still moves, yet the step drops from
    // 1.0 to 0.5.
    d.step(ev, g);
    EXPECT_EQ(d.current().d_transf.ty, 1.0f);  // the first candidate, + step
    EXPECT_EQ(d.step_y(), 0.5f);
  }
}

TEST(CoordinateDescent, ACandidateThatIsNotANumberIsNotUsable) {
  Xoshiro256pp g(4);
  InvalidEvaluator ev;
  // Infinity plus or minus 1 is still infinity, so a horizontal step has no finite candidate to
  // offer.
  CoordinateDescent d(start_at(INFINITY, 0, SampleEval::clear(1.0f)), DescentSteps{1.0f, 0.1f, 1.0f, 0.1f}, false);
  while (d.axis() != CoordinateDescent::Axis::Horizontal) d.draw_axis(g);
  try {
    d.step(ev, g);
    FAIL();
  } catch (const colvane::BrokenInvariant& e) {
    EXPECT_STREQ(e.what(), "At least one candidate should be present");
  }
}

TEST(CoordinateDescent, ADescentAllocatesNothing) {
  Xoshiro256pp g(8);
  BowlEvaluator ev{1.0f, 1.0f};
  const DescentSteps steps{1.0f, 0.0001f, 0.1f, 0.0001f};
  colvane::test::AllocationScope scope;
  const Sample out = CoordinateDescent::run(start_at(0, 0, ev.evaluate({}, {})), ev, steps, true, g);
  EXPECT_EQ(scope.count(), 0u);
  // Shows that the descent did real work, without which a count of zero would prove little.
  EXPECT_GT(ev.evaluations, 10);
  EXPECT_NEAR(out.d_transf.tx, 1.0f, 0.01f);
}

}  // namespace
}  // namespace pelorin
