/*
 * Checks the tracker on small layouts of 2 by 2 squares in a strip 10 high, where it is plain from
 * the positions which squares overlap. The tests build a layout, construct a tracker from it and
 * compare its entries and sums with direct calls of the overlap measures or with zero. Others
 * change weights through the entry spans, move a copy or copy the tracker, to show what survives
 * each operation.
 */
#include "quantify/collision_tracker.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "quantify/overlap_proxy.hpp"
#include "test_support/allocation_counter.hpp"
#include "testing/fixtures.hpp"

namespace pelorin {
namespace {

using test::at;

// Places one square per entry of `places`, in that order, so that copy i of a test sits at
// places[i]. The instance is sized to the same count.
colvane::SPProblem problem_with(const std::vector<colvane::DTransformation>& places, float width = 20.0f) {
  auto inst = test::make_instance({test::rect_item(2.0f, 2.0f, places.size())}, 10.0f, width);
  auto p = colvane::SPProblem::create(inst);
  for (const auto& d : places) p.place_item(0, d);
  return p;
}

// Lists the keys in the problem's own visiting order, which the tests use as the order of the
// tracker's indices.
std::vector<colvane::PlacedItemKey> keys_of(const colvane::SPProblem& p) {
  std::vector<colvane::PlacedItemKey> out;
  p.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) { out.push_back(k); });
  return out;
}

TEST(CollisionTracker, TriangularIndexAndSize) {
  EXPECT_EQ(CollisionTracker::pair_index(0, 0, 1), 0u);
  const std::size_t n = 4;
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) seen.push_back(CollisionTracker::pair_index(i, j, n));
  // Walking the rows with j starting at i gives 0 to 9 without a gap or a repeat, so the 10
  // entries for 4 copies are each used once.
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // 3 + 1*4 - 1*2/2 = 6; the diagonal entry below is 2 + 2*4 - 2*3/2 = 7.
  EXPECT_EQ(CollisionTracker::pair_index(1, 3, 4), 6u);
  EXPECT_EQ(CollisionTracker::pair_index(2, 2, 4), 7u);

  auto one = problem_with({at(5, 5)});
  CollisionTracker t1(one.layout);
  EXPECT_EQ(t1.size(), 1u);
  EXPECT_EQ(t1.pair_entries().size(), 1u);
  EXPECT_EQ(t1.container_entries().size(), 1u);
  auto four = problem_with({at(2, 2), at(6, 2), at(10, 2), at(14, 2)});
  CollisionTracker t4(four.layout);
  // 4*5/2 = 10 pair entries, the diagonal included.
  EXPECT_EQ(t4.pair_entries().size(), 10u);
  EXPECT_EQ(t4.container_entries().size(), 4u);
  // Indices in slot order.
  const auto keys = keys_of(four);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(t4.index_of(keys[i]), i);
}

TEST(CollisionTracker, FeasibleLayoutHasZeroTotals) {
  // Neighbours are 4 apart in x and the squares are 2 wide, so no two of them meet.
  auto p = problem_with({at(2, 2), at(6, 2), at(10, 2), at(14, 8)});
  CollisionTracker t(p.layout);
  EXPECT_EQ(t.total_overlap(), 0.0f);
  EXPECT_EQ(t.total_weighted_overlap(), 0.0f);
  // An untouched entry has weight 1, not 0, so a first overlap counts in full in the weighted sum.
  for (const auto& e : t.pair_entries()) EXPECT_EQ(e, (OverlapEntry{0.0f, 1.0f}));
}

TEST(CollisionTracker, OverlapsArePairAndContainerMeasures) {
  // 0 and 1 overlap; 2 sticks out of the strip at the top.
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(2.0f, 2.0f, 3)}, 10.0f, 20.0f));
  const auto k0 = p.place_item(0, at(2, 2));
  // A shift of 1 between squares 2 wide leaves them half overlapped.
  const auto k1 = p.place_item(0, at(3, 2));
  const auto k2 = p.place_item(0, at(10, 9.5f));
  CollisionTracker t(p.layout);
  const auto& s0 = *p.layout.placed_items.at(k0).shape;
  const auto& s1 = *p.layout.placed_items.at(k1).shape;
  const auto& s2 = *p.layout.placed_items.at(k2).shape;
  // Recomputed in slot order: the last write of the pair is copy 1's view.
  EXPECT_EQ(t.pair_entry(0, 1).overlap, pair_overlap_proxy(s1, s0));
  EXPECT_EQ(t.pair_entry(1, 0).overlap, t.pair_entry(0, 1).overlap);
  EXPECT_EQ(t.container_entry(2).overlap, container_overlap_proxy(s2, *p.layout.container.outer_cd));
  EXPECT_EQ(t.container_entry(0).overlap, 0.0f);
  EXPECT_EQ(t.pair_entry(0, 0).overlap, 0.0f);
  EXPECT_EQ(t.overlap(k0), t.pair_entry(0, 1).overlap);
  EXPECT_EQ(t.overlap(k2), t.container_entry(2).overlap);
  const float total = t.container_entry(2).overlap + t.pair_entry(0, 1).overlap;
  // Exact equality holds because the other entries are zero and the sum is taken in the tracker's
  // order, container first.
  EXPECT_EQ(t.total_overlap(), total);
  t.pair_entries()[CollisionTracker::pair_index(0, 1, 3)].weight = 3.0f;
  // The container entry still has its starting weight of 1, so only the pair term is scaled.
  EXPECT_EQ(t.total_weighted_overlap(), t.container_entry(2).overlap + t.pair_entry(0, 1).overlap * 3.0f);
}

TEST(CollisionTracker, AMovedCopyKeepsItsIndexAndWeights) {
  auto p = problem_with({at(2, 2), at(3, 2), at(10, 2)});
  CollisionTracker t(p.layout);
  const auto keys = keys_of(p);
  t.pair_entries()[CollisionTracker::pair_index(0, 1, 3)].weight = 2.5f;
  t.container_entries()[1].weight = 1.5f;
  // The same remove, place, register sequence as in the separator worker; the tracker still knows
  // the copy by its old key until the last step.
  const auto [item, d] = p.remove_item(keys[1]);
  const auto moved = p.place_item(item, at(10.5f, 2));  // now overlaps copy 2 instead
  t.register_item_move(p.layout, keys[1], moved);
  EXPECT_EQ(t.index_of(moved), 1u);
  EXPECT_THROW(t.index_of(keys[1]), colvane::BrokenInvariant);
  EXPECT_EQ(t.pair_entry(0, 1).weight, 2.5f);
  EXPECT_EQ(t.container_entry(1).weight, 1.5f);
  // The weight of the old pair stays although its overlap is gone, so the pair is still penalised
  // if the two meet again.
  EXPECT_EQ(t.pair_entry(0, 1).overlap, 0.0f);
  EXPECT_GT(t.pair_entry(1, 2).overlap, 0.0f);
  // The copy left behind still holds its stale view until it is recomputed.
  EXPECT_GT(t.overlap(moved), 0.0f);
}

TEST(CollisionTracker, ZoneHazardsAreNotSupported) {
  // A container with an excluded zone; the optimizer never builds one, so a
  // copy on it is a broken invariant rather than a silent zero.
  auto inst = test::make_instance({test::rect_item(2.0f, 2.0f, 2)}, 10.0f, 20.0f);
  auto outline = std::make_shared<const colvane::SimplePolygon>(colvane::polygon_from_rect(colvane::Rect{0, 0, 20, 10}));
  auto zone = std::make_shared<const colvane::SimplePolygon>(colvane::polygon_from_rect(colvane::Rect{10, 0, 12, 10}));
  const colvane::InputShape outer{outline, colvane::DTransformation{}, colvane::ShapeModifyConfig{},
                                  colvane::ShapeModifyMode::Shrink};
  auto container = colvane::container_new(1, outer, {colvane::ZoneShapes{0, {zone}, {zone}}}, colvane::CDEConfig{});
  ASSERT_TRUE(container.has_value()) << container.error();
  colvane::Layout layout = colvane::layout_new(*container);
  colvane::layout_place_item(layout, *inst->items[0].shape, 0, at(3, 3));
  // The first square lies well left of the zone, which spans x from 10 to 12, so the zone is not
  // hit and construction succeeds.
  EXPECT_NO_THROW(CollisionTracker{layout});
  // At x = 11 the square lies on the zone, a hazard that is neither a placed copy nor the
  // exterior.
  colvane::layout_place_item(layout, *inst->items[0].shape, 0, at(11, 3));
  try {
    CollisionTracker t(layout);
    FAIL();
  } catch (const colvane::BrokenInvariant& e) {
    // rfind from position 0 tests for a prefix; the rest of the message is the hazard's debug
    // text.
    EXPECT_EQ(std::string(e.what()).rfind("unsupported hazard entity: ", 0), 0u) << e.what();
  }
}

TEST(CollisionTracker, CopiesAreIndependentAndRecomputeAllocatesNothing) {
  // The first three squares overlap one another and the last crosses the right edge at x = 20, so
  // both the pair and the container measures run.
  auto p = problem_with({at(2, 2), at(3, 2), at(3, 3), at(19.5f, 5)});
  CollisionTracker t(p.layout);
  CollisionTracker copy = t;
  // Entry 1 is the pair (0, 1). Writing it in the copy must leave the original at its starting
  // weight.
  copy.pair_entries()[1].weight = 7.0f;
  EXPECT_EQ(t.pair_entries()[1].weight, 1.0f);
  copy = t;  // assignment into an existing copy reuses its storage
  const auto keys = keys_of(p);
  // Counting starts only now, after construction and one assignment have grown the buffers; the
  // loop then has to manage with that storage.
  colvane::test::AllocationScope scope;
  for (int i = 0; i < 20; ++i) {
    for (const auto k : keys) t.recompute(p.layout, k);
    copy = t;
  }
  // Guards against an empty check: with no overlap in the layout, the loop would never have
  // reached the measures.
  EXPECT_GT(t.total_overlap() + t.total_weighted_overlap(), 0.0f);
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace pelorin
