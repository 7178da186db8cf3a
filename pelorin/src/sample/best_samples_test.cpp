/*
 * Checks the sample list through its public calls: admission against the bound, replacement of
 * near samples, angle comparison and allocation-free reporting. Each list test builds a fresh list
 * and reports samples in a fixed order, because ties and bounds depend on what was kept earlier.
 * Positions are chosen against the uniqueness distance to decide which samples count as near.
 */
#include "sample/best_samples.hpp"

#include <gtest/gtest.h>

#include "test_support/allocation_counter.hpp"

namespace pelorin {
namespace {

Sample at(float x, float y, float r, SampleEval e) {
  Sample s;
  s.d_transf.tx = x;
  s.d_transf.ty = y;
  s.d_transf.rotation = r;
  s.eval = e;
  return s;
}

TEST(BestSamples, FourEqualClearSamplesSpreadApartKeepTheFirstThree) {
  BestSamples best(3, 1.0f);
  // With 10 between neighbours and a distance of 1, none are near. The fourth ties with the worst
  // of a full list, so the bound rejects it.
  for (int i = 0; i < 4; ++i) best.report(at(10.0f * i, 0.0f, 0.0f, SampleEval::clear(0.0f)));
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best.samples()[0].d_transf.tx, 0.0f);
  EXPECT_EQ(best.samples()[1].d_transf.tx, 10.0f);
  EXPECT_EQ(best.samples()[2].d_transf.tx, 20.0f);
  EXPECT_EQ(best.upper_bound().kind, SampleEval::Kind::Clear);
}

TEST(BestSamples, InvalidNeverEntersAndUpperBoundIsInvalidUntilFull) {
  BestSamples best(3, 1.0f);
  best.report(at(0, 0, 0, SampleEval::invalid()));
  EXPECT_TRUE(best.empty());
  best.report(at(0, 0, 0, SampleEval::collision(5.0f)));
  // One of three slots is filled, so there is no worst evaluation to beat yet.
  EXPECT_TRUE(best.upper_bound().is_invalid());
  best.report(at(5, 0, 0, SampleEval::collision(4.0f)));
  // The kind outranks the value: clear 9 sorts ahead of collisions 4 and 5.
  best.report(at(10, 0, 0, SampleEval::clear(9.0f)));
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best.samples()[0].eval.kind, SampleEval::Kind::Clear);
  EXPECT_EQ(best.samples()[1].eval.value, 4.0f);
  EXPECT_EQ(best.samples()[2].eval.value, 5.0f);
  EXPECT_EQ(best.upper_bound().value, 5.0f);
  // A full list admits only samples better than its worst, which it drops.
  best.report(at(20, 0, 0, SampleEval::collision(5.0f)));
  EXPECT_EQ(best.samples()[2].eval.value, 5.0f);
  // 4.5 beats the bound of 5, so the 5 is removed and the new sample lands behind the 4.
  best.report(at(30, 0, 0, SampleEval::collision(4.5f)));
  EXPECT_EQ(best.samples()[2].eval.value, 4.5f);
  EXPECT_EQ(best.samples()[2].d_transf.tx, 30.0f);
}

TEST(BestSamples, NearSampleReplacesOnlyWhenStrictlyBetter) {
  BestSamples best(3, 1.0f);
  best.report(at(0, 0, 0, SampleEval::clear(5.0f)));
  best.report(at(0.5f, 0.5f, 0, SampleEval::clear(5.0f)));  // near, equal: dropped
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best.samples()[0].d_transf.tx, 0.0f);
  best.report(at(0.5f, 0.5f, 0, SampleEval::clear(6.0f)));  // near, worse: dropped
  ASSERT_EQ(best.size(), 1u);
  best.report(at(0.5f, 0.5f, 0, SampleEval::clear(4.0f)));  // near, better: replaces
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best.samples()[0].d_transf.tx, 0.5f);
  EXPECT_EQ(best.samples()[0].eval.value, 4.0f);
}

TEST(BestSamples, ANewSampleMustBeatEveryNearSampleAndReplacesThemAll) {
  // Capacity 4 is never reached, so the bound stays Invalid and only the nearness rule can reject
  // a valid sample.
  BestSamples best(4, 1.0f);
  best.report(at(0, 0, 0, SampleEval::clear(3.0f)));
  // 1.5 from the first sample is beyond the distance of 1, so both stay, yet a sample at 0.75 is
  // near each of them.
  best.report(at(1.5f, 0, 0, SampleEval::clear(5.0f)));
  best.report(at(10, 0, 0, SampleEval::clear(1.0f)));
  // Near both (0,0) and (1.5,0), better than (1.5,0) only: dropped.
  best.report(at(0.75f, 0, 0, SampleEval::clear(4.0f)));
  EXPECT_EQ(best.size(), 3u);
  // Better than both: both go.
  best.report(at(0.75f, 0, 0, SampleEval::clear(2.0f)));
  // Three kept, two removed, one inserted; the untouched clear 1 at x = 10 stays in front.
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best.samples()[0].d_transf.tx, 10.0f);
  EXPECT_EQ(best.samples()[1].d_transf.tx, 0.75f);
}

TEST(BestSamples, NearnessUsesSignedRemaindersOfTheAngle) {
  const float u = 1.0f;
  auto d = [](float r) {
    colvane::DTransformation t;
    t.rotation = r;
    return t;
  };
  // 0.017 and 0.0175 lie on either side of the one-degree limit of 0.017453292.
  EXPECT_TRUE(samples_near(d(0.0f), d(0.017f), u));
  EXPECT_FALSE(samples_near(d(0.0f), d(0.0175f), u));
  EXPECT_TRUE(samples_near(d(0.01f), d(0.01f + two_pi_f), u));  // a full turn apart
  // The remainder keeps the sign: -0.01 and 2 pi - 0.01 are the same
  // orientation but their remainders differ by 2 pi.
  EXPECT_FALSE(samples_near(d(-0.01f), d(two_pi_f - 0.01f), u));
  colvane::DTransformation a = d(0.0f), b = d(0.0f);
  b.tx = 1.0f;  // |dx| must be strictly below u
  EXPECT_FALSE(samples_near(a, b, u));
}

TEST(BestSamples, ReportingAllocatesNothing) {
  BestSamples best(3, 0.5f);
  // The scope opens after construction, because the constructor reserves the storage.
  colvane::test::AllocationScope scope;
  for (int i = 0; i < 200; ++i) {
    // Grid points are at least 1 apart, so at distance 0.5 only the same point is near. The points
    // repeat every 85 reports, so 200 reports also revisit positions.
    best.report(at(static_cast<float>(i % 17), static_cast<float>(i % 5), 0.0f,
                   SampleEval::collision(static_cast<float>((i * 37) % 101))));
  }
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(best.size(), 3u);
}

}  // namespace
}  // namespace pelorin
