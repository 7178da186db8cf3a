/*
 * Checks the order of evaluations through a table of pairs, then the two ways a NaN can meet a
 * comparison: refused when the numbers decide, ignored when the kinds differ.
 */
#include "eval/sample_eval.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"

namespace pelorin {
namespace {

using K = SampleEval;

TEST(SampleEval, OrderTable) {
  struct Case {
    SampleEval a, b;
    EvalOrdering expected;
  };
  // One float step at 1000 is 2^-14, about 0.000061, far above the absolute tolerance of 2^-23, so
  // the two cases near 1000 test only the limit of 4 units in the last place.
  const float one_ulp_above_1000 = std::nextafter(1000.0f, 2000.0f);
  // Five steps stay below 1024, where the spacing is unchanged, so the sum lands exactly on the
  // fifth float above 1000.
  const float five_ulps_above_1000 = 1000.0f + 5 * (one_ulp_above_1000 - 1000.0f);
  const std::vector<Case> cases = {
      {K::clear(100.0f), K::collision(0.001f), EvalOrdering::Less},
      {K::collision(1e9f), K::invalid(), EvalOrdering::Less},
      {K::clear(1e30f), K::invalid(), EvalOrdering::Less},
      {K::invalid(), K::clear(-5.0f), EvalOrdering::Greater},
      {K::invalid(), K::invalid(), EvalOrdering::Equal},
      {K::clear(1.0f), K::clear(2.0f), EvalOrdering::Less},
      {K::collision(3.0f), K::collision(2.0f), EvalOrdering::Greater},
      {K::clear(0.0f), K::clear(-0.0f), EvalOrdering::Equal},
      {K::clear(1.0f), K::clear(1.0000001f), EvalOrdering::Equal},                  // within 2^-23
      {K::collision(1e-8f), K::collision(1e-7f), EvalOrdering::Equal},              // within 2^-23
      {K::clear(1000.0f), K::clear(one_ulp_above_1000), EvalOrdering::Equal},       // 1 ulp
      {K::clear(1000.0f), K::clear(five_ulps_above_1000), EvalOrdering::Less},      // 5 ulps
      {K::invalid(), SampleEval{SampleEval::Kind::Invalid, NAN}, EvalOrdering::Equal},  // no number compared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.a.kind) << ":" << c.a.value << " vs "
                                    << static_cast<int>(c.b.kind) << ":" << c.b.value);
    EXPECT_EQ(compare(c.a, c.b), c.expected);
  }
}

TEST(SampleEval, NanInAComparisonIsABrokenInvariant) {
  EXPECT_THROW(compare(K::clear(NAN), K::clear(1.0f)), colvane::BrokenInvariant);
  // The NaN is on the right this time, since compare has to look at both values.
  EXPECT_THROW(compare(K::collision(1.0f), K::collision(NAN)), colvane::BrokenInvariant);
  // Different kinds are ordered without looking at the numbers.
  EXPECT_EQ(compare(K::clear(NAN), K::collision(NAN)), EvalOrdering::Less);
}

}  // namespace
}  // namespace pelorin
