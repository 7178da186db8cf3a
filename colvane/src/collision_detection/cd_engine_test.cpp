/*
 * Checks the engine on small rectangles whose collisions can be worked out by hand, then checks
 * what copying and querying cost. Most tests build an engine with an exterior around a container,
 * register placed shapes and compare the yes-or-no queries with what a collector gathers. Tree
 * dumps stand in for comparing engines node by node, and an allocation counter guards the paths
 * meant to reuse storage.
 */
#include "collision_detection/cd_engine.hpp"

#include <gtest/gtest.h>

#include "collision_detection/cd_test_support.hpp"
#include "collision_detection/dump.hpp"
#include "test_support/allocation_counter.hpp"

namespace colvane {
namespace {

using test::shared_rect;

// The one hazard passed is a placed item, so registration succeeds and the throw comes from the
// check after the loop.
TEST(CDEngine, NeedsAnExterior) {
  EXPECT_EQ(test::broken_text([] {
              CDEngine::create(Rect{0, 0, 4, 4}, {test::placed(0, shared_rect(0, 0, 1, 1))}, CDEConfig{});
            }),
            "No exterior hazard registered in the CDE");
}

TEST(CDEngine, ShapeOutsideTheContainerCollidesThroughTheExterior) {
  // The square keeps the centre (8, 4) and takes the longer side, 16, which leaves bands above and
  // below the container that are inside the root but outside the outline.
  const CDEngine e = test::engine_for(shared_rect(0, 0, 16, 8));  // root (0, -4)-(16, 12)
  struct Case {
    const char* what;
    Rect r;
    bool collides;
  };
  const Case cases[] = {
      {"in an Entire area", {2, 9, 3, 10}, true},
      {"crossing the outline", {15, 2, 17, 3}, true},
      {"outside, next to the outline", {2, 8.5f, 3, 9}, true},
      {"below the container", {4, -3, 12, -1}, true},
      {"inside", {2, 2, 3, 3}, false},
      {"inside, touching nothing", {0.5f, 0.5f, 15.5f, 7.5f}, false},
  };
  for (const auto& c : cases) {
    const SimplePolygon s = polygon_from_rect(c.r);
    EXPECT_EQ(e.detect_poly_collision(s), c.collides) << c.what;
    HazardCollector col;
    e.collect_poly_collisions(s, col);
    // The exterior is the only hazard here, so the count stays at one even when several edges of
    // the shape hit it.
    EXPECT_EQ(col.len(), c.collides ? 1u : 0u) << c.what;
    if (c.collides) {
      EXPECT_TRUE(col.contains(e.exterior_key())) << c.what;
    }
  }
}

TEST(CDEngine, ShapeWhollyInsideAnotherIsFoundByContainment) {
  CDEConfig config;
  config.quadtree_depth = 0;  // every hazard stays Partial at the root
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16), config);
  const HazardKey host = e.register_hazard(test::placed(0, shared_rect(2, 2, 10, 10)));
  const SimplePolygon guest = polygon_from_rect(Rect{4, 4, 5, 5});
  // No edge of the guest meets anything, so the hits below can only come from the containment
  // step.
  for (std::size_t i = 0; i < guest.n_points(); ++i) EXPECT_FALSE(edge_query(e.quadtree(), guest.edge(i)));
  EXPECT_TRUE(e.detect_poly_collision(guest));
  HazardCollector col;
  e.collect_poly_collisions(guest, col);
  EXPECT_EQ(col.len(), 1u);
  EXPECT_TRUE(col.contains(host));
  // The host inside a larger guest is found the same way.
  EXPECT_TRUE(e.detect_poly_collision(polygon_from_rect(Rect{1, 1, 12, 12})));
  // This one lies beyond the host's corner at (10, 10) and inside the container, so containment
  // must fail both ways.
  EXPECT_FALSE(e.detect_poly_collision(polygon_from_rect(Rect{11, 11, 12, 12})));
}

TEST(CDEngine, ShapeCrossingTheRootSquareCollidesAndCollectsTheExteriorFirst) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16));
  const HazardKey other = e.register_hazard(test::placed(0, shared_rect(10, 10, 15, 15)));
  // Reaches x = 18, past the root's right side at 16, and also overlaps the other hazard.
  // Collecting therefore has to go on after noting the exterior instead of stopping there.
  const SimplePolygon s = polygon_from_rect(Rect{12, 12, 18, 13});
  EXPECT_TRUE(e.detect_poly_collision(s));
  HazardCollector col;
  e.collect_poly_collisions(s, col);
  std::vector<HazardKey> order;
  col.for_each([&](HazardKey k, const HazardEntity&) { order.push_back(k); });
  EXPECT_EQ(order, (std::vector<HazardKey>{e.exterior_key(), other}));
  EXPECT_EQ(col.key_of(HazardEntity::exterior()), e.exterior_key());
  EXPECT_EQ(test::broken_text([&] { col.key_of(HazardEntity::excluded_zone(0)); }),
            "HazardEntity not found in collector");
}

TEST(CDEngine, SurrogateTestUsesTheFirstPolesOnly) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16));
  e.register_hazard(test::placed(0, shared_rect(4, 4, 12, 12)));
  SimplePolygon item = polygon_from_rect(Rect{-1, -1, 1, 1});
  ASSERT_TRUE(generate_surrogate(item, standard_sp_surrogate_config).has_value());
  // Puts the 2 x 2 item at 7 to 9 on both axes, in the middle of the placed square.
  const Transformation over = transformation_from_d(DTransformation{8, 8, 0});
  // The item's corners lie about 1.41 from its centre, so at (2, 2) it stays between 0.59 and 3.41
  // whatever the rotation: clear of the square at 4 and of the container's edge at 0.
  const Transformation free = transformation_from_d(DTransformation{2, 2, 0.3f});
  EXPECT_TRUE(e.detect_surrogate_collision(*item.surrogate, over));
  EXPECT_FALSE(e.detect_surrogate_collision(*item.surrogate, free));
  SPSurrogateConfig none = standard_sp_surrogate_config;
  none.fail_fast_pole_count = 0;
  SimplePolygon item0 = polygon_from_rect(Rect{-1, -1, 1, 1});
  ASSERT_TRUE(generate_surrogate(item0, none).has_value());
  // The same placement that collided above now reports nothing, which shows that a false here does
  // not rule out a collision.
  EXPECT_FALSE(e.detect_surrogate_collision(*item0.surrogate, over));
}

TEST(CDEngine, CopiesAreIndependentAndShareShapes) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 16, 16));
  const SharedPolygon shape = shared_rect(4, 4, 6, 6);
  e.register_hazard(test::placed(0, shape, 1));
  CDEngine copy = e;
  EXPECT_EQ(dump_tree(copy.quadtree()), dump_tree(e.quadtree()));
  copy.register_hazard(test::placed(1, shared_rect(10, 10, 12, 12), 2));
  EXPECT_NE(dump_tree(copy.quadtree()), dump_tree(e.quadtree()));
  EXPECT_EQ(e.active_dynamic_hazards().size(), 1u);
  EXPECT_EQ(copy.active_dynamic_hazards().size(), 2u);
  // Comparing pointers proves that both engines refer to one polygon, not to equal ones.
  EXPECT_EQ(copy.active_dynamic_hazards()[0].shape.get(), shape.get());
  EXPECT_EQ(shape.use_count(), 3);  // here and in both engines
  // The exterior and the shared square were registered before it, so the new hazard is the third
  // and takes slot 3 at version 1.
  EXPECT_EQ(copy.hazard_index_of(PlacedItemKey{2, 1}), (HazardKey{3, 1}));
  EXPECT_EQ(e.hazard_index_of(PlacedItemKey{2, 1}), std::nullopt);
}

// One slot, 4, is used throughout with versions 1 and 3. The slot holds a single entry, so the
// count must stay at one through every insert.
TEST(HazardCollector, VersionRules) {
  HazardCollector c;
  const HazardEntity a = HazardEntity::placed_item(1, DTransformation{}, PlacedItemKey{1, 1});
  const HazardEntity b = HazardEntity::placed_item(2, DTransformation{}, PlacedItemKey{2, 1});
  c.insert(HazardKey{4, 1}, a);
  c.insert(HazardKey{4, 1}, b);  // same version: rewritten
  EXPECT_EQ(c.len(), 1u);
  EXPECT_TRUE(c.contains_entity(b));
  EXPECT_FALSE(c.contains_entity(a));
  c.insert(HazardKey{4, 3}, a);  // newer: replaced without counting
  EXPECT_EQ(c.len(), 1u);
  EXPECT_TRUE(c.contains(HazardKey{4, 3}));
  // The slot is occupied, but a key of an older version no longer matches it.
  EXPECT_FALSE(c.contains(HazardKey{4, 1}));
  c.insert(HazardKey{4, 1}, b);  // older: ignored
  EXPECT_TRUE(c.contains_entity(a));
  EXPECT_EQ(c.len(), 1u);
  c.remove_by_entity(a);
  EXPECT_TRUE(c.is_empty());
}

// Covers the surrogate, polygon, edge, circle and collecting queries on a container with twenty
// quadrilaterals.
TEST(CDEngine, QueriesAllocateNothingAfterWarmUp) {
  CDEngine e = test::engine_for(shared_rect(0, 0, 100, 50));
  for (int i = 0; i < 20; ++i) {
    // Five columns 20 apart and four rows 12 apart: i = 7 gives x = 42 and y = 14. The last one
    // ends at (91, 46), inside the container.
    const float x = static_cast<float>(i % 5) * 20.0f + 2.0f;
    const float y = static_cast<float>(i / 5) * 12.0f + 2.0f;
    e.register_hazard(test::placed(static_cast<std::size_t>(i), test::shared({{x, y}, {x + 9, y + 1}, {x + 8, y + 8}, {x + 1, y + 7}}),
                                   static_cast<std::uint32_t>(i + 1)));
  }
  SimplePolygon item = *SimplePolygon::create({{-3, -2}, {3, -2}, {4, 2}, {0, 4}, {-3, 2}});
  ASSERT_TRUE(generate_surrogate(item, standard_sp_surrogate_config).has_value());
  // A copy with the same number of points, so that transforming into it can reuse its storage in
  // each run.
  SimplePolygon moved = item;
  HazardCollector collector;
  bool sink = false;
  const auto run = [&](float x, float y) {
    const Transformation t = transformation_from_d(DTransformation{x, y, 0.4f});
    transform_shape_into(moved, item, t);
    // Folding each result into one flag makes use of it, so the calls are not left without effect.
    sink ^= e.detect_surrogate_collision(*item.surrogate, t);
    sink ^= e.detect_poly_collision(moved);
    sink ^= edge_query(e.quadtree(), moved.edge(0)).has_value();
    sink ^= circle_query(e.quadtree(), moved.pole).has_value();
    collector.clear();
    e.collect_poly_collisions(moved, collector);
  };
  for (float x = 0; x < 100; x += 3) run(x, 25.0f);  // warm-up: the collector grows
  // Counting starts here, after the warm-up. The loops then cover 100 values of y and 15 of x,
  // 1500 placements, including ones at x = 0 that cross the root's left side.
  test::AllocationScope scope;
  for (float y = 0; y < 50; y += 0.5f) {
    for (float x = 0; x < 100; x += 7) run(x, y);
  }
  EXPECT_EQ(scope.count(), 0u);
  (void)sink;
}


// Workers take the master's engine by assignment many times over: the copy
// must come out node for node like the source whatever the target held, and
// assigning over a tree of the same shape must reuse its storage.
TEST(CDEngine, AssignmentCopiesTheTreeIntoTheNodesAlreadyThere) {
  // Lays out n quadrilaterals five to a row from x0, so a different start or count gives a tree
  // with other nodes and records.
  const auto fill = [](CDEngine& e, float x0, int n) {
    for (int i = 0; i < n; ++i) {
      const float x = x0 + static_cast<float>(i % 5) * 20.0f;
      const float y = static_cast<float>(i / 5) * 12.0f + 2.0f;
      e.register_hazard(test::placed(static_cast<std::size_t>(i),
                                     test::shared({{x, y}, {x + 9, y + 1}, {x + 8, y + 8}, {x + 1, y + 7}}),
                                     static_cast<std::uint32_t>(i + 1)));
    }
  };
  CDEngine source = test::engine_for(shared_rect(0, 0, 100, 50));
  fill(source, 2.0f, 20);
  // Targets that hold more, fewer and other nodes than the source.
  CDEngine empty = test::engine_for(shared_rect(0, 0, 100, 50));
  CDEngine shifted = test::engine_for(shared_rect(0, 0, 100, 50));
  fill(shifted, 7.0f, 12);
  // A 120 x 30 container also gives a different root square, so the assignment has to replace the
  // root's rectangle as well as what lies below it.
  CDEngine wider = test::engine_for(shared_rect(0, 0, 120, 30));
  fill(wider, 3.0f, 25);
  // The slot map and the exterior key are compared along with the tree, because the tree's records
  // are only usable with the map their keys belong to.
  for (CDEngine* target : {&empty, &shifted, &wider}) {
    *target = source;
    EXPECT_EQ(dump_tree(target->quadtree()), dump_tree(source.quadtree()));
    EXPECT_EQ(dump_slot_map(target->hazards()), dump_slot_map(source.hazards()));
    EXPECT_EQ(target->exterior_key(), source.exterior_key());
  }

  // Starts as a copy of the source, so the assignment below meets a tree and map of the very same
  // shape and has no reason to allocate. The scope opens after this copy, which does allocate.
  CDEngine same = source;
  test::AllocationScope scope;
  same = source;
  EXPECT_EQ(scope.count(), 0u);
  // Shows that the assignment without allocations still left a complete tree.
  EXPECT_EQ(dump_tree(same.quadtree()), dump_tree(source.quadtree()));
}

}  // namespace
}  // namespace colvane
