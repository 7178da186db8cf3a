/*
 * Drives a problem through placements, width changes, saves and restores with unit squares, and
 * checks demand, keys, engine contents and density. Operations that fold several steps into one
 * are tested by equivalence: copies of one problem take the long way and the short way, and their
 * states are compared as text. Those tests first remove a copy and place another, because a
 * mistake in ordering shows only when the slot map and the engine list the copies differently.
 */
#include "probs/spp/problem.hpp"

#include <bit>
#include <string>

#include <fmt/ranges.h>

#include <gtest/gtest.h>

#include "collision_detection/cd_test_support.hpp"
#include "collision_detection/dump.hpp"
#include "io/import.hpp"

namespace colvane {
namespace {

// Builds one item per entry of `demands`, all unit squares. Item ids equal their index, so tests
// can pass the position in `demands` as the item id.
std::shared_ptr<const StripInstance> unit_squares(std::vector<std::uint64_t> demands, float height, float width) {
  ExtSPInstance x;
  x.strip_height = height;
  for (std::size_t i = 0; i < demands.size(); ++i) {
    ExternalItem e;
    e.shape.value = ExternalShape::Rectangle{0, 0, 1, 1};
    e.id = i;
    e.demand = demands[i];
    x.items.push_back(e);
  }
  auto r = import_instance(x, InstanceConfig{});
  EXPECT_TRUE(r.has_value());
  // Only the height goes into the import. The width is overwritten here, while the instance can
  // still be changed, so that each test works with a known number.
  r->strip.width = width;
  return std::make_shared<const StripInstance>(std::move(*r));
}

TEST(SPProblem, PlaceAndRemoveKeepTheDemand) {
  SPProblem p = SPProblem::create(unit_squares({2}, 2, 10));
  EXPECT_EQ(p.remaining_demand, std::vector<std::uint64_t>{2});
  const DTransformation d{3.5f, 1.0f, 0.25f};
  const PlacedItemKey k = p.place_item(0, d);
  EXPECT_EQ(p.remaining_demand[0], 1u);
  EXPECT_EQ(p.remove_item(k), (std::pair<std::size_t, DTransformation>{0, d}));
  EXPECT_EQ(p.remaining_demand[0], 2u);
  // The first removal used the key up. A second one must fail instead of crediting the demand
  // again.
  EXPECT_EQ(test::broken_text([&] { p.remove_item(k); }), "key is not valid anymore");
  // Two placements use up the demand of 2, so the third is refused although the item exists.
  p.place_item(0, d);
  p.place_item(0, d);
  EXPECT_EQ(test::broken_text([&] { p.place_item(0, d); }), "item 0 has no remaining demand");
  EXPECT_EQ(test::broken_text([&] { p.place_item(1, d); }), "item 1 does not exist");
}

TEST(SPProblem, StripContainerAndWidthChanges) {
  SPProblem p = SPProblem::create(unit_squares({3}, 2, 10));
  // The id is the bit pattern of the width, so a different width shows up as a different id.
  EXPECT_EQ(p.layout.container.id, std::bit_cast<std::uint32_t>(10.0f));
  EXPECT_EQ(p.layout.container.outer_orig->mode, ShapeModifyMode::Shrink);
  const PlacedItemKey a = p.place_item(0, DTransformation{1, 1, 0});
  const PlacedItemKey b = p.place_item(0, DTransformation{9, 1, 0});
  EXPECT_EQ(test::broken_text([&] { p.change_strip_width(0.0f); }), "strip width must be positive");
  EXPECT_EQ(test::broken_text([&] { p.change_strip_width(-3.0f); }), "strip width must be positive");
  // At an unchanged width the engine is still replaced, so both keys and the hazard lookup by key
  // must work afterwards.
  p.change_strip_width(10.0f);
  EXPECT_TRUE(p.layout.placed_items.contains(a));
  EXPECT_TRUE(p.layout.placed_items.contains(b));
  EXPECT_TRUE(p.layout.cde.hazard_index_of(a).has_value());
  p.change_strip_width(8.0f);  // b now reaches beyond the strip
  EXPECT_EQ(p.strip.width, 8.0f);
  EXPECT_EQ(p.layout.container.id, std::bit_cast<std::uint32_t>(8.0f));
  EXPECT_TRUE(p.layout.placed_items.contains(b));
  EXPECT_TRUE(p.layout.cde.detect_poly_collision(*p.layout.placed_items.at(b).shape));
  // A width change does not drop copies that no longer fit: both are still registered.
  EXPECT_EQ(p.layout.cde.active_dynamic_hazards().size(), 2u);
  // Removing b also shows that its old key leads to its hazard in the new engine.
  EXPECT_EQ(p.remove_item(b).first, 0u);
}

TEST(SPProblem, SaveAndRestore) {
  // This clock moves on by 5 ms with each reading: the first save is stamped 0 ms and the second 5
  // ms.
  auto clock = std::make_shared<FakeClock>(std::chrono::milliseconds(5));
  SPProblem p = SPProblem::create(unit_squares({1, 4}, 2, 10), clock);
  for (int i = 0; i < 3; ++i) p.place_item(1, DTransformation{1.0f + 2.0f * static_cast<float>(i), 1, 0});
  const SPSolution s = p.save();
  EXPECT_EQ(s.time_stamp, Instant{});
  EXPECT_EQ(p.save().time_stamp, Instant{} + std::chrono::milliseconds(5));
  SPProblem q = SPProblem::create(p.instance, clock);
  // A copy the solution lacks, so the restore has to take one out as well as put three in.
  q.place_item(0, DTransformation{5, 1, 0});
  q.restore(s);
  // Item 0 is back at its demand of 1, and item 1 has 4 - 3 = 1 left.
  EXPECT_EQ(q.remaining_demand, (std::vector<std::uint64_t>{1, 1}));
  EXPECT_EQ(q.layout.cde.active_dynamic_hazards().size(), 3u);

  // Saved at width 10, restored into a problem now at width 8.
  q.change_strip_width(8.0f);
  q.restore(s);
  EXPECT_EQ(q.strip.width, 10.0f);
  EXPECT_EQ(q.layout.container.id, s.layout_snapshot.container.id);
  EXPECT_EQ(q.layout.cde.active_dynamic_hazards().size(), 3u);
  // The rectangle ends at x = 9.5, beyond a strip of width 8. No collision therefore means that
  // the engine has the wider boundary again.
  EXPECT_FALSE(q.layout.cde.detect_poly_collision(polygon_from_rect(Rect{8.5f, 0.5f, 9.5f, 1.5f})));
}

TEST(SPProblem, Density) {
  SPProblem p = SPProblem::create(unit_squares({2}, 2, 10));
  EXPECT_EQ(p.layout_density(), -0.0f);
  // The comparison above cannot tell -0 from +0, since they are equal. The sign bit can.
  EXPECT_TRUE(std::signbit(p.layout_density()));
  p.place_item(0, DTransformation{1, 1, 0});
  p.place_item(0, DTransformation{3, 1, 0});
  // Exact equality holds because 2 / 20 in single precision rounds to the same float as the
  // literal 0.1f.
  EXPECT_EQ(p.layout_density(), 0.1f);
  EXPECT_EQ(layout_density(p.save(), p.instance->items), 0.1f);
  std::vector<std::size_t> ids;
  p.for_each_placed_item([&](PlacedItemKey, const PlacedItem& it) { ids.push_back(it.item_id); });
  EXPECT_EQ(ids, (std::vector<std::size_t>{0, 0}));
}

// The state a problem reaches, for comparing two ways of getting there.
std::string state_text(const SPProblem& p) {
  // Slot order, key versions and the quadtree are included along with the positions, so two
  // problems that look alike but would behave differently later do not compare equal.
  std::string out = fmt::format("width {} container {}\n", p.strip.width, p.layout.container.id);
  out += dump_slot_map(p.layout.placed_items);
  p.for_each_placed_item([&](PlacedItemKey k, const PlacedItem& it) {
    out += fmt::format("copy {}v{} item {} d ({}, {}, {}) box ({}, {}, {}, {})\n", k.index, k.version, it.item_id,
                       it.d_transf.tx, it.d_transf.ty, it.d_transf.rotation, it.shape->bbox.x_min, it.shape->bbox.y_min,
                       it.shape->bbox.x_max, it.shape->bbox.y_max);
  });
  out += dump_slot_map(p.layout.cde.hazards());
  p.layout.cde.hazards().for_each([&](HazardKey k, const Hazard& h) {
    // A hazard that belongs to no placed copy has no owner and prints false. For the others the
    // pointers are compared, so an equal but separate shape counts as not shared.
    const PlacedItem* owner = h.entity.kind == HazardEntity::Kind::PlacedItem ? p.layout.placed_items.get(h.entity.pk) : nullptr;
    out += fmt::format("hazard {}v{} {} shared with its copy: {}\n", k.index, k.version, debug_text(h.entity),
                       owner != nullptr && owner->shape == h.shape);
  });
  out += dump_tree(p.layout.cde.quadtree());
  // The two counters stand last so that a test can cut them off and still compare everything
  // before them.
  out += fmt::format("demand {} registrations {} deregistrations {}\n", fmt::join(p.remaining_demand, " "),
                     p.layout.cde.registrations(), p.layout.cde.deregistrations());
  return out;
}

TEST(SPProblem, MovesWithAWidthChangeEndWhereSeparateMovesWould) {
  SPProblem p = SPProblem::create(unit_squares({6, 2}, 4, 20));
  const PlacedItemKey a = p.place_item(0, DTransformation{1, 1, 0});
  const PlacedItemKey b = p.place_item(1, DTransformation{6, 2, 0.5f});
  const PlacedItemKey c = p.place_item(0, DTransformation{14, 1, 0});
  // Removing a leaves a gap in the slot map. The width change then registers only b and c in a new
  // engine, so the hazards have no such gap.
  p.remove_item(a);
  p.change_strip_width(19.0f);
  // The new copy takes a's free slot but the last hazard slot: the slot map
  // and the engine now list the copies in different orders.
  const PlacedItemKey d = p.place_item(0, DTransformation{17, 2, 0});
  const PlacedItemKey e = p.place_item(0, DTransformation{10, 1, 0});

  // The order d, c, b is neither slot order nor hazard order, and e is left out to cover a copy
  // that does not move.
  const std::vector<std::pair<PlacedItemKey, DTransformation>> moves = {
      {d, DTransformation{14, 2, 0}}, {c, DTransformation{11, 1, 0}}, {b, DTransformation{5, 2.5f, 1.5f}}};
  SPProblem one_by_one = p;
  // Each removal hands back the item id that the placement needs. The keys of later moves stay
  // valid, since each names a different copy.
  for (const auto& [k, dt] : moves) {
    const std::size_t item_id = one_by_one.remove_item(k).first;
    one_by_one.place_item(item_id, dt);
  }
  one_by_one.change_strip_width(16.0f);
  SPProblem at_once = p;
  at_once.change_strip_width(16.0f, moves);
  EXPECT_EQ(state_text(at_once), state_text(one_by_one));
  EXPECT_TRUE(at_once.layout.placed_items.contains(e));

  // Failures leave the problem as it was.
  const std::string before = state_text(p);
  EXPECT_EQ(test::broken_text([&] { p.change_strip_width(0.0f, moves); }), "strip width must be positive");
  EXPECT_EQ(state_text(p), before);
  // The valid key comes first on purpose: c must not have been moved by the time a is found to be
  // stale.
  const std::vector<std::pair<PlacedItemKey, DTransformation>> stale = {{c, DTransformation{}}, {a, DTransformation{}}};
  EXPECT_EQ(test::broken_text([&] { p.change_strip_width(16.0f, stale); }), "key is not valid anymore");
  EXPECT_EQ(state_text(p), before);
}

TEST(SPProblem, AChangeToTheSameWidthKeepsTheContainerAndRebuildsTheEngine) {
  SPProblem p = SPProblem::create(unit_squares({4}, 4, 20));
  const PlacedItemKey a = p.place_item(0, DTransformation{1, 1, 0});
  p.place_item(0, DTransformation{6, 2, 0.5f});
  p.remove_item(a);
  p.place_item(0, DTransformation{15, 1, 0});  // the engine now lists the copies out of slot order
  SPProblem via_other_width = p;
  // The detour over 19 forces a container to be built for 20 again, which gives the fresh state to
  // compare with.
  via_other_width.change_strip_width(19.0f);
  via_other_width.change_strip_width(20.0f);

  const CDEngine* base = p.layout.container.base_cde.get();
  const std::vector<std::pair<PlacedItemKey, DTransformation>> none;
  p.change_strip_width(20.0f, none);
  // Pointer equality shows that the container was kept and not replaced by an equal one.
  EXPECT_EQ(p.layout.container.base_cde.get(), base);
  // Same engine as after a fresh build; registrations count every copy again.
  const std::string text = state_text(p);
  const std::string fresh = state_text(via_other_width);
  // Cutting at the last "registrations" leaves both counters out of the comparison but keeps the
  // demand in it.
  EXPECT_EQ(text.substr(0, text.rfind("registrations")), fresh.substr(0, fresh.rfind("registrations")));
}

TEST(SPProblem, RestoreBetweenWidthChangesEndsAsTheThreeSteps) {
  // The best layout, saved at width 20, its copies out of slot order in the
  // engine; then a shrink to 16 and a few moves away from it.
  SPProblem p = SPProblem::create(unit_squares({6, 2}, 4, 20));
  const PlacedItemKey a = p.place_item(0, DTransformation{1, 1, 0});
  const PlacedItemKey b = p.place_item(1, DTransformation{6, 2, 0.5f});
  p.place_item(0, DTransformation{14, 1, 0});
  p.remove_item(a);
  const PlacedItemKey d = p.place_item(0, DTransformation{17, 2, 0});
  const PlacedItemKey e = p.place_item(0, DTransformation{10, 1, 0});
  const SPSolution best = p.save();
  p.change_strip_width(16.0f);
  // Moving b gives it a new key, so from here p and the saved solution name that copy differently:
  // b2 in p, b in the solution.
  const std::size_t moved_item = p.remove_item(b).first;
  const PlacedItemKey b2 = p.place_item(moved_item, DTransformation{3, 1, 0});
  using Moves = std::vector<std::pair<PlacedItemKey, DTransformation>>;
  struct Case {
    const char* what;
    Moves first_moves;  // keys of p
    float width;
    Moves moves;  // keys of the solution
  };
  // d and e are valid in p and in the solution, so they may stand in either list, while b2 exists
  // only in p. In the last case the first change gives e a new key, and the restore brings back
  // the old one that the second list uses.
  const Case cases[] = {
      {"no moves", {}, 18.0f, {}},
      {"the widening moves copies the solution holds too",
       {{e, DTransformation{12, 1, 0}}, {d, DTransformation{15, 2, 0}}},
       18.0f,
       {}},
      {"the widening moves the copy the solution holds elsewhere", {{b2, DTransformation{5, 1, 0}}}, 17.0f,
       {{d, DTransformation{15, 2, 0}}}},
      {"back to the solution's width", {{e, DTransformation{12, 1, 0}}}, 20.0f, {{e, DTransformation{9, 1, 0}}}},
  };
  for (const Case& c : cases) {
    SPProblem steps = p;
    // The first width has to be 20, the width of the saved strip, or the combined call would
    // refuse the solution.
    steps.change_strip_width(20.0f, c.first_moves);
    steps.restore(best);
    steps.change_strip_width(c.width, c.moves);
    SPProblem one = p;
    one.restore_between_width_changes(20.0f, c.first_moves, best, c.width, c.moves);
    EXPECT_EQ(state_text(one), state_text(steps)) << c.what;
  }
}

}  // namespace
}  // namespace colvane
