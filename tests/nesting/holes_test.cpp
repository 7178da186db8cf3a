// Hole filling and re-nesting, judged by the independent check.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "holes/holes.hpp"
#include "nest/default_services.hpp"
#include "nest/nest.hpp"
#include "oracle.hpp"
#include "outline/outline.hpp"
#include "testing/stub_optimizers.hpp"

namespace zeft::nesting {
namespace {

Outline square(float s, float x = 0, float y = 0) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

// A 10 in ring with a 6 in square hole in its middle.
NestPart ring(std::string id = "ring", std::uint32_t quantity = 1) {
  // The hole runs from 2 to 8 on both axes, which leaves a solid band of 2 in around it.
  return NestPart{std::move(id), square(10), {square(6, 2, 2)}, quantity};
}

NestRequest holes_request(std::vector<NestPart> parts) {
  NestRequest r;
  r.parts = std::move(parts);
  // A 10 in ring leaves only 0.5 in free across this roll, so a 2 in square can't lie beside it:
  // it either goes into the hole or makes the layout longer.
  r.roll_width_in = 10.5f;
  r.time_limit_secs = 0.5f;
  r.seed = 4;
  r.rotations = RotationMode::quarter;
  r.into_holes = true;
  return r;
}

// The real optimizer on the steady clock: a first solve of 1 s and a re-nest
// of 0.5 s (a fake clock makes these tiny runs spin far longer).
NestServices real_services() { return default_nest_services(); }

// Scans the placements in order and returns a reference into the reply, so the reply must outlive
// it. An absent copy throws, which fails the test at once instead of comparing against a made-up
// placement.
const Placement& find(const NestReply& r, const std::string& id, std::uint32_t copy) {
  for (const Placement& p : r.placements) {
    if (p.id == id && p.copy == copy) return p;
  }
  throw std::runtime_error("no placement " + id);
}

TEST(HoleFilling, ASmallSquareEndsInTheRingsHoleTurnedWithItsHost) {
  const NestRequest request = holes_request({ring(), {"small", square(2), {}, 1}});
  auto reply = nest(request, false, real_services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->in_holes, 1u);
  EXPECT_EQ(reply->placed, 2u);
  const nest_check::Verdict v = oracle::check(request, *reply);
  EXPECT_TRUE(v.ok()) << v.first();
  // The guest lies inside the host's hole: its outline, moved, is within the moved hole's box.
  const Placement& host = find(*reply, "ring", 0);
  const Placement& guest = find(*reply, "small", 0);
  // Hole outlines are given in the ring's own coordinates, so the hole has to be moved by the
  // host's rotation and translation. With quarter turns both squares stay parallel to the axes, so
  // comparing their boxes is as strict as comparing the outlines.
  const Outline hole = rotate_translate(square(6, 2, 2), host.rotation_deg, host.translation_x, host.translation_y);
  const Outline g = rotate_translate(square(2), guest.rotation_deg, guest.translation_x, guest.translation_y);
  const RotatedBox hb = rotated_bbox(hole, 0);
  const RotatedBox gb = rotated_bbox(g, 0);
  // The slack of 1e-4 in absorbs float rounding from turning and moving both outlines.
  EXPECT_GE(gb.x0, hb.x0 - 1e-4f);
  EXPECT_LE(gb.x0 + gb.width, hb.x0 + hb.width + 1e-4f);
  EXPECT_GE(gb.y0, hb.y0 - 1e-4f);
  EXPECT_LE(gb.y0 + gb.height, hb.y0 + hb.height + 1e-4f);
  // Only the ring's length is used, and the density counts the guest once: the
  // ring's solid outline over the used strip.
  EXPECT_LE(reply->used_length_in, 10.01f);
  EXPECT_LE(reply->density, 1.0f);
  // At 10 in used this is 100 / 105 = 0.952. Adding the guest's 4 square inches on top would give
  // 0.990, far outside the tolerance.
  EXPECT_NEAR(reply->density, 100.0 / (reply->used_length_in * 10.5), 1e-3);
}

TEST(HoleFilling, TwoGuestsShareAHoleAndAGuestAsLargeAsTheHoleIsNotTried) {
  const NestRequest two = holes_request({ring(), {"small", square(2), {}, 2}});
  auto reply = nest(two, false, real_services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->in_holes, 2u);
  const nest_check::Verdict v = oracle::check(two, *reply);
  EXPECT_TRUE(v.ok()) << v.first();

  // A 6 in square has no slack at all in a 6 in hole, so it must stay outside the ring and the
  // layout must still pass the check.
  const NestRequest same = holes_request({ring(), {"six", square(6), {}, 1}});
  auto none = nest(same, false, real_services());
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(none->in_holes, 0u);
  EXPECT_TRUE(oracle::check(same, *none).ok());
}

// Swaps the optimizer and entropy for counting stubs. A test sets the stub's behaviour first, then
// calls services(), and reads the counters from the harness after the run; each services() call
// makes a new fake clock.
struct StubHarness {
  testing::CountingOptimizer optimizer;
  testing::CountingEntropy entropy;
  NestServices services() const {
    return NestServices{std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(1)), entropy.entropy(),
                        optimizer.optimizer()};
  }
};

TEST(HoleFilling, TheNinetyNinePointFiveRuleNestsTheWholeRequestAgain) {
  StubHarness h;
  // The argument is the number of the solve, counted from 1. The first solve gives 100 in and the
  // re-nest 99.5 in, exactly 99.5 percent, which is not enough of a gain: the moved layout is
  // given up and a third solve supplies the answer.
  h.optimizer.width = [](int n) -> std::optional<float> { return n == 2 ? 99.5f : 100.0f; };
  const NestRequest request = holes_request({ring(), {"small", square(2), {}, 1}});
  auto reply = nest(request, false, h.services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*h.optimizer.calls, 3);  // first solve, re-nest of the rest, the whole request again
  EXPECT_EQ(reply->in_holes, 0u);
  EXPECT_EQ(reply->used_length_in, 100.0f);
  EXPECT_EQ(reply->placed, 2u);

  StubHarness taken;
  // Just under the limit, 99.4 in against 100 in, the re-nest is kept, so there is no third solve
  // and the guest stays in the hole.
  taken.optimizer.width = [](int n) -> std::optional<float> { return n == 2 ? 99.4f : 100.0f; };
  auto shorter = nest(request, false, taken.services());
  ASSERT_TRUE(shorter.has_value()) << shorter.error();
  EXPECT_EQ(*taken.optimizer.calls, 2);
  EXPECT_EQ(shorter->in_holes, 1u);
  EXPECT_EQ(shorter->used_length_in, 99.4f);
}

TEST(HoleFilling, AFailedReNestKeepsTheMovedLayoutWithEachCopyOnce) {
  StubHarness h;
  h.optimizer.width = [](int) -> std::optional<float> { return 100.0f; };
  // Only the second solve, the re-nest, throws. The nest call must absorb that and still answer
  // from the first layout with the small square moved into the hole.
  h.optimizer.fail = [](int n) {
    if (n == 2) throw colvane::BrokenInvariant("re-nest failed");
  };
  const NestRequest request = holes_request({ring(), {"small", square(2), {}, 1}});
  auto reply = nest(request, false, h.services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*h.optimizer.calls, 2);
  EXPECT_EQ(reply->in_holes, 1u);
  // The stub reports 100 in for its solve, so a smaller value shows that the length was worked out
  // anew for the moved layout.
  EXPECT_LT(reply->used_length_in, 100.0f);
  const nest_check::Verdict v = oracle::check(request, *reply);
  EXPECT_TRUE(v.ok()) << v.first();
}

TEST(HoleFilling, ALostCopyIsABrokenInvariantNeverAShortReply) {
  // An engine whose layouts lack their last copy: whatever hole filling makes
  // of them, the finished layout holds fewer copies than were asked for.
  const Optimizer drops_a_copy = [](std::shared_ptr<const colvane::StripInstance> instance,
                                    pelorin::Xoshiro256pp& rng, const PhaseLimits&,
                                    std::shared_ptr<const colvane::Clock> clock) {
    colvane::SPProblem problem = colvane::SPProblem::create(std::move(instance), std::move(clock));
    pelorin::LbfBuilder builder(problem, rng.child());
    builder.construct();
    // The key is only noted during the walk and the item removed afterwards, so the layout isn't
    // changed while it is being visited. An empty layout has no key and is saved as it is.
    std::optional<colvane::PlacedItemKey> last;
    problem.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) { last = k; });
    if (last) problem.remove_item(*last);
    return problem.save();
  };
  const NestServices services{std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(1)),
                              testing::CountingEntropy{}.entropy(), drops_a_copy};
  const NestRequest request = holes_request({ring(), {"small", square(2), {}, 2}});
  try {
    const auto reply = nest(request, false, services);
    // Reaching this line is the failure. The message tells a short reply, with its count, from an
    // error reply.
    ADD_FAILURE() << "a reply was given: " << (reply ? std::to_string(reply->placed) + " copies" : reply.error());
  } catch (const colvane::BrokenInvariant& e) {
    const std::string text = e.message();
    // The count in the middle is left open, because it depends on what hole filling did; it only
    // may not be 3, the one ring plus two small squares asked for.
    EXPECT_EQ(text.rfind("hole filling placed ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" copies of 3")) << text;
    EXPECT_NE(text, "hole filling placed 3 copies of 3");
  }
}

TEST(HoleFilling, WithoutHoledPartsTheWholeRequestIsNestedWithTheFullBudget) {
  StubHarness h;
  NestRequest request = holes_request({{"a", square(2), {}, 2}, {"b", square(3), {}, 1}});
  request.time_limit_secs = 10;
  auto reply = nest(request, false, h.services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->in_holes, 0u);
  // The size has to be asserted before entry 1 is read below, since a missing second solve would
  // otherwise mean reading past the end.
  ASSERT_EQ(h.optimizer.all_limits->size(), 2u);
  // The second solve must get 8 s of exploration out of the 10 s limit.
  EXPECT_NEAR(std::chrono::duration<double>((*h.optimizer.all_limits)[1].exploration).count(), 8.0, 1e-6);
  EXPECT_TRUE(oracle::check(request, *reply).ok());
}

TEST(HoleFilling, AnUnknownPlacementIdChangesNothing) {
  StubHarness h;
  const NestRequest request = holes_request({ring(), {"small", square(2), {}, 1}});
  // The second list gives the part index of each placement by position, so the stranger carries
  // the index of the small square and only its id fails to match.
  IndexedPlacements plain{{Placement{"ring", 0, 0, 0, 0}, Placement{"stranger", 0, 0, 20, 0}}, {0, 1}};
  const HoleFilling fill = fill_holes(request, colvane::StripInstance{}, {0, 1}, plain, 30.0f, h.services());
  EXPECT_TRUE(fill.insertions.empty());
  EXPECT_EQ(fill.used_length, 30.0f);
  EXPECT_EQ(fill.layout.placements, plain.placements);
  EXPECT_EQ(*h.optimizer.calls, 0);
}

TEST(HoleFilling, CopyNumbersStayWholeWhenAPartBothGivesAndHosts) {
  // Part 0 (quantity 3) gave copy 1 to a hole of part 1; its copy 2 hosts part 2's copy 0.
  StubHarness h;
  NestRequest request = holes_request({{"A", square(4), {square(2.5f, 0.75f, 0.75f)}, 3},
                                       ring("B"),
                                       {"C", square(1), {}, 1}});
  // Both guests fit: A's 4 in square at 2.5 spans 2.5 to 6.5 within B's hole of 2 to 8, and C's 1
  // in square at 1 spans 1 to 2 within A's hole of 0.75 to 3.25.
  const std::vector<HoleInsertion> insertions = {
      {"A", "B", 0, 2.5f, 2.5f, 1, 0, 0.0f, 0, 1},
      {"C", "A", 0, 1.0f, 1.0f, 0, 2, 0.0f, 2, 0},
  };
  auto renested = renest_remaining(request, insertions, h.services());
  ASSERT_TRUE(renested.has_value());
  std::vector<std::uint32_t> copies_of_a;
  for (std::size_t i = 0; i < renested->parts.size(); ++i) {
    EXPECT_NE(renested->parts[i], 2u);  // C went into a hole entirely
    if (renested->parts[i] == 0) copies_of_a.push_back(renested->reply.placements[i].copy);
  }
  std::sort(copies_of_a.begin(), copies_of_a.end());
  // Of A's copies 0, 1 and 2, copy 1 went into a hole, and the rest must keep their numbers.
  // Renumbered to 0 and 1, they would leave C's insertion without its host, copy 2.
  EXPECT_EQ(copies_of_a, (std::vector<std::uint32_t>{0, 2}));

  IndexedPlacements layout{renested->reply.placements, renested->parts};
  // Adds the two guests to the three copies that were nested again (A0, A2 and B0), working on the
  // layout in place.
  attach_insertions(layout, insertions);
  NestReply reply;
  reply.placements = layout.placements;
  reply.placed = layout.placements.size();
  reply.used_length_in = renested->reply.used_length_in;
  EXPECT_EQ(reply.placed, 5u);  // every host found: A1 in B, C in A2
  // Every (part, copy) exactly once (overlaps aside: the stub layout is not hole-aware).
  std::map<std::pair<std::string, std::uint32_t>, int> seen;
  for (const Placement& p : reply.placements) seen[{p.id, p.copy}]++;
  // Five different keys among five placements mean that no copy occurs twice.
  EXPECT_EQ(seen.size(), 5u);
}

TEST(HoleFilling, PartsSharingAnIdAreKeptApart) {
  // The two parts called s ask for copy 0 twice and copy 1 once, as numbering starts anew for each
  // part. Their outlines must be the same, because the check takes the geometry from the first
  // part with a matching id.
  const NestRequest request =
      holes_request({ring(), {"s", square(2), {}, 1}, {"s", square(2), {}, 2}, {"t", square(1.5f), {}, 1}});
  auto reply = nest(request, false, real_services());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->placed, 5u);
  const nest_check::Verdict v = oracle::check(request, *reply);
  EXPECT_TRUE(v.ok()) << v.first();
}

}  // namespace
}  // namespace zeft::nesting
