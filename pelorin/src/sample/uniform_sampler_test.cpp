/*
 * Checks the ranges the sampler computes and the placements it draws, using polygons whose rotated
 * boxes are easy to work out. Where one box serves as both sample box and limit, only the item's
 * extent narrows the range; where the two differ, both restrictions have to hold.
 */
#include "sample/uniform_sampler.hpp"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "test_support/allocation_counter.hpp"
#include "util/rng.hpp"

namespace pelorin {
namespace {

using colvane::Point;
using colvane::Rect;
using colvane::SimplePolygon;

// Centring puts the reference point in the middle, so at rotation 0 it must keep half a side from
// each edge.
SimplePolygon centred_rect(float w, float h) {
  return SimplePolygon::create({{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}).value();
}

TEST(UniformSampler, FreeItemThatFitsHasSixteenEntries) {
  const SimplePolygon sq = centred_rect(1.0f, 1.0f);
  const Rect box{0, 0, 10, 10};
  UniformSampler s(sq, free_rotation_angles(), box, box);
  ASSERT_EQ(s.entries().size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(s.entries()[k].rotation, static_cast<float>(k) * 0.3926991f);
  // At rotation 0 the reference point ranges over the box shrunk by half a side.
  EXPECT_EQ(s.entries()[0].x_lower, 0.5f);
  EXPECT_EQ(s.entries()[0].x_upper, 9.5f);
  EXPECT_EQ(s.entries()[0].y_lower, 0.5f);
  EXPECT_EQ(s.entries()[0].y_upper, 9.5f);
}

TEST(UniformSampler, ItemLargerThanTheBoxAtEveryRotationGivesAnEmptySampler) {
  const SimplePolygon bar = centred_rect(20.0f, 1.0f);
  const Rect box{0, 0, 10, 10};
  // At 45 degrees, where its longer extent is smallest, the bar still spans about 21 * 0.7071 =
  // 14.8 in x and y, more than 10.
  EXPECT_TRUE(UniformSampler(bar, free_rotation_angles(), box, box).empty());
  EXPECT_TRUE(UniformSampler(bar, no_rotation_angles(), box, box).empty());
  Xoshiro256pp g(1);
  try {
    // With no entries the index draw has nothing to choose from, and it throws before an entry is
    // read.
    UniformSampler(bar, free_rotation_angles(), box, box).sample(g);
    FAIL();
  } catch (const colvane::BrokenInvariant& e) {
    EXPECT_STREQ(e.what(), "cannot sample empty range");
  }
}

TEST(UniformSampler, ItemThatFitsOnlyAtOneRotationKeepsThatEntry) {
  const SimplePolygon bar = centred_rect(12.0f, 2.0f);
  const Rect box{0, 0, 4, 20};
  // At 0 the x range would be 6 to -2 and is dropped; at a quarter turn x runs from about 1 to 3
  // and y from about 6 to 14.
  const std::array<float, 2> rotations{0.0f, 1.5707963f};
  UniformSampler s(bar, rotations, box, box);
  ASSERT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(s.entries()[0].rotation, 1.5707963f);
  Xoshiro256pp g(5);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(s.sample(g).rotation, 1.5707963f);
}

TEST(UniformSampler, SamplesKeepTheRotatedBoxInsideTheLimitAndThePointInTheSampleBox) {
  const SimplePolygon tri = SimplePolygon::create({{-1, -1}, {2, -1}, {0, 1.5f}}).value();
  const Rect limit{0, 0, 20, 8};
  const Rect sample_box{3, 2, 6, 20};  // partly outside the limit
  UniformSampler s(tri, free_rotation_angles(), sample_box, limit);
  ASSERT_FALSE(s.empty());
  Xoshiro256pp g(9);
  for (int i = 0; i < 500; ++i) {
    const colvane::DTransformation d = s.sample(g);
    const Rect r = rotated_bbox(tri, d.rotation);
    // The tolerance covers rounding, as the bound was found by subtracting the box edge that is
    // added back here.
    ASSERT_GE(d.tx + r.x_min, limit.x_min - 1e-4f);
    ASSERT_LE(d.tx + r.x_max, limit.x_max + 1e-4f);
    ASSERT_GE(d.ty + r.y_min, limit.y_min - 1e-4f);
    ASSERT_LE(d.ty + r.y_max, limit.y_max + 1e-4f);
    // No tolerance here: the range is clipped to the sample box itself.
    ASSERT_GE(d.tx, sample_box.x_min);
    ASSERT_LT(d.tx, sample_box.x_max);
    ASSERT_GE(d.ty, sample_box.y_min);
  }
}

TEST(UniformSampler, SamplingAndRebuildingAllocateNothingAfterWarmUp) {
  const SimplePolygon sq = centred_rect(1.0f, 1.0f);
  const Rect box{0, 0, 10, 10};
  UniformSampler s(sq, free_rotation_angles(), box, box);
  Xoshiro256pp g(1);
  colvane::test::AllocationScope scope;
  float sum = 0.0f;
  for (int i = 0; i < 1000; ++i) sum += s.sample(g).tx;
  // All 16 rotations fit again, so the entries need no more storage than before.
  s.rebuild(sq, free_rotation_angles(), Rect{2, 2, 4, 4}, box);
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_GT(sum, 0.0f);
}

}  // namespace
}  // namespace pelorin
