/*
 * Checks update_weights on small hand-made lists, mostly by exact equality against the same float
 * expression.
 */
#include "quantify/overlap_entry.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace pelorin {
namespace {

TEST(WeightUpdate, Table) {
  std::vector<OverlapEntry> pairs = {{0.0f, 1.0f}, {0.0f, 2.0f}, {4.0f, 1.0f}, {2.0f, 3.0f}, {0.0f, 1.02f}};
  // The largest overlap, 4, comes from the pairs but scales both lists, so the container with
  // overlap 1 gets a factor of about 1.4, not 2.
  std::vector<OverlapEntry> containers = {{1.0f, 1.0f}, {0.0f, 10.0f}};
  update_weights(pairs, containers);
  EXPECT_EQ(pairs[0].weight, 1.0f);                         // 0.95 floored at 1
  EXPECT_EQ(pairs[1].weight, 2.0f * 0.95f);                 // decays by 5 %
  EXPECT_EQ(pairs[2].weight, 1.2f + 0.79999995f * 4.0f / 4.0f);  // the largest about doubles
  EXPECT_NEAR(pairs[2].weight, 2.0f, 1e-6f);
  EXPECT_EQ(pairs[3].weight, 3.0f * (1.2f + 0.79999995f * 2.0f / 4.0f));
  EXPECT_EQ(pairs[4].weight, 1.0f);  // 1.02 * 0.95 < 1
  EXPECT_EQ(containers[0].weight, 1.2f + 0.79999995f * 1.0f / 4.0f);
  EXPECT_EQ(containers[1].weight, 10.0f * 0.95f);
  // Overlaps are untouched.
  EXPECT_EQ(pairs[2].overlap, 4.0f);
}

TEST(WeightUpdate, AllZeroOnlyDecays) {
  std::vector<OverlapEntry> pairs = {{0.0f, 4.0f}};
  std::vector<OverlapEntry> containers = {{0.0f, 1.0f}};
  // With o_max 0, the zero-overlap branch avoids dividing by it; 4 * 0.95^n drops below 1 at the
  // 28th update, then stays at exactly 1.
  for (int i = 0; i < 100; ++i) update_weights(pairs, containers);
  EXPECT_EQ(pairs[0].weight, 1.0f);
  EXPECT_EQ(containers[0].weight, 1.0f);
}

}  // namespace
}  // namespace pelorin
