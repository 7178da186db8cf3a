/*
 * Tests how a container's base engine is built and how a layout keeps its placed copies and their
 * hazards in step. The layout tests start from one container without zones, place and remove
 * copies through the layout functions, then read keys, hazards and collision answers. Registration
 * counters are compared too, because the end state alone would not show whether a restore touched
 * one hazard or rebuilt them all.
 */
#include "entities/layout.hpp"

#include <gtest/gtest.h>

#include "collision_detection/cd_test_support.hpp"
#include "collision_detection/dump.hpp"

namespace colvane {
namespace {

InputShape container_outline(float w, float h) {
  return InputShape{test::shared_rect(0, 0, w, h), DTransformation{}, ShapeModifyConfig{}, ShapeModifyMode::Shrink};
}

// The one polygon fills both shape lists of the zone.
ZoneShapes zone(std::size_t quality, float x0, float y0, float x1, float y1) {
  const SharedPolygon s = test::shared_rect(x0, y0, x1, y1);
  return ZoneShapes{quality, {s}, {s}};
}

TEST(ContainerNew, ZoneChecksInOrder) {
  struct Case {
    const char* what;
    std::vector<ZoneShapes> zones;
    const char* text;
  };
  // The second case breaks both rules, with quality 10 given twice, and must still report the
  // duplicate, so uniqueness has to be checked before the range.
  const Case cases[] = {
      {"same quality twice", {zone(2, 1, 1, 2, 2), zone(2, 3, 3, 4, 4)}, "Quality zones must have unique qualities"},
      {"uniqueness first, even at 10", {zone(10, 1, 1, 2, 2), zone(10, 3, 3, 4, 4)},
       "Quality zones must have unique qualities"},
      {"quality 10", {zone(1, 1, 1, 2, 2), zone(10, 3, 3, 4, 4)}, "All quality zones must be below N_QUALITIES: 10"},
  };
  for (const auto& c : cases) {
    auto r = container_new(7, container_outline(10, 10), c.zones, CDEConfig{});
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.text) << c.what;
  }
}

// The zones are passed as quality 3 then 0 and must be registered as 0 then 3. Quality 0 becomes
// an excluded zone rather than a quality zone.
TEST(ContainerNew, BaseEngineHoldsExteriorThenZonesInQualityOrder) {
  auto c = container_new(7, container_outline(10, 10), {zone(3, 6, 6, 8, 8), zone(0, 1, 1, 2, 2)}, CDEConfig{});
  ASSERT_TRUE(c.has_value());
  std::vector<HazardEntity> entities;
  c->base_cde->hazards().for_each([&](HazardKey, const Hazard& h) {
    entities.push_back(h.entity);
    EXPECT_FALSE(h.dynamic);
  });
  EXPECT_EQ(entities, (std::vector<HazardEntity>{HazardEntity::exterior(), HazardEntity::excluded_zone(0),
                                                  HazardEntity::quality_zone(3, 0)}));
  EXPECT_TRUE(c->quality_zones[3].has_value());
  EXPECT_FALSE(c->quality_zones[1].has_value());
  // The square from 1.5 to 3 overlaps only the quality 0 zone, which spans 1 to 2, so a hit must
  // come from that hazard.
  EXPECT_TRUE(c->base_cde->detect_poly_collision(polygon_from_rect(Rect{1.5f, 1.5f, 3, 3})));
  const Container clone = container_clone(*c);
  EXPECT_EQ(clone.base_cde.get(), c->base_cde.get());
  EXPECT_EQ(clone.outer_cd.get(), c->outer_cd.get());
}

class LayoutTest : public ::testing::Test {
 protected:
  // The item is a unit square centred on the origin, so an unrotated copy is centred on its
  // translation: (5, 2) covers x 4.5 to 5.5 and y 1.5 to 2.5.
  LayoutTest()
      : container(*container_new(1, container_outline(20, 10), {}, CDEConfig{})),
        item(polygon_from_rect(Rect{-0.5f, -0.5f, 0.5f, 0.5f})) {}
  Container container;
  SimplePolygon item;
};

TEST_F(LayoutTest, PlaceAfterRemoveReusesTheSlotWithANewVersion) {
  Layout l = layout_new(container);
  const PlacedItemKey a = layout_place_item(l, item, 0, DTransformation{2, 2, 0});
  const PlacedItemKey b = layout_place_item(l, item, 1, DTransformation{5, 2, 0});
  EXPECT_EQ(a, (PlacedItemKey{1, 1}));
  EXPECT_EQ(l.placed_items.at(b).shape->bbox, (Rect{4.5f, 1.5f, 5.5f, 2.5f}));
  // Compares addresses, since two separate but equal outlines would pass a comparison by value.
  EXPECT_EQ(l.cde.hazards().at(*l.cde.hazard_index_of(b)).shape.get(), l.placed_items.at(b).shape.get());
  EXPECT_EQ(layout_remove_item(l, a), (std::pair<std::size_t, DTransformation>{0, DTransformation{2, 2, 0}}));
  const PlacedItemKey c = layout_place_item(l, item, 0, DTransformation{8, 2, 0});
  // Index 1 is in use again, but the version went from 1 to 3, so the old key stays stale.
  EXPECT_EQ(c, (PlacedItemKey{1, 3}));
  EXPECT_FALSE(l.placed_items.contains(a));
  EXPECT_EQ(test::broken_text([&] { layout_remove_item(l, a); }), "key is not valid anymore");
  // This probe lies wholly inside the copy at (8, 2), so no edges cross and containment has to be
  // detected. The next one sits where the removed copy was.
  EXPECT_TRUE(l.cde.detect_poly_collision(polygon_from_rect(Rect{7.8f, 1.8f, 8.2f, 2.2f})));
  EXPECT_FALSE(l.cde.detect_poly_collision(polygon_from_rect(Rect{1.8f, 1.8f, 2.2f, 2.2f})));
}

TEST_F(LayoutTest, RestoreTouchesOnlyTheCopiesThatDiffer) {
  Layout l = layout_new(container);
  const PlacedItemKey a = layout_place_item(l, item, 0, DTransformation{2, 2, 0});
  layout_place_item(l, item, 1, DTransformation{5, 2, 0});
  layout_place_item(l, item, 2, DTransformation{8, 2, 0});
  const LayoutSnapshot snap = layout_snapshot(l);
  const std::string tree = dump_tree(l.cde.quadtree());
  const auto regs = l.cde.registrations();
  const auto deregs = l.cde.deregistrations();
  layout_restore(l, snap);  // the snapshot just taken: nothing changes
  EXPECT_EQ(l.cde.registrations(), regs);
  EXPECT_EQ(l.cde.deregistrations(), deregs);
  EXPECT_EQ(dump_tree(l.cde.quadtree()), tree);

  // The new copy takes the slot of the removed one, so the restore cannot match copies by index
  // alone. One hazard must go and one come back, while the other two stay registered.
  layout_remove_item(l, a);
  const PlacedItemKey moved = layout_place_item(l, item, 0, DTransformation{12, 5, 0});
  EXPECT_EQ(moved.index, a.index);
  const auto regs2 = l.cde.registrations();
  const auto deregs2 = l.cde.deregistrations();
  layout_restore(l, snap);
  EXPECT_EQ(l.cde.registrations() - regs2, 1u);
  EXPECT_EQ(l.cde.deregistrations() - deregs2, 1u);
  EXPECT_TRUE(l.placed_items.contains(a));
  EXPECT_FALSE(l.placed_items.contains(moved));
  EXPECT_EQ(dump_slot_map(l.placed_items), dump_slot_map(snap.placed_items));
  EXPECT_TRUE(l.cde.detect_poly_collision(polygon_from_rect(Rect{1.8f, 1.8f, 2.2f, 2.2f})));
  EXPECT_FALSE(l.cde.detect_poly_collision(polygon_from_rect(Rect{11.8f, 4.8f, 12.2f, 5.2f})));

  // Both containers have the same outline and settings, so only the id can cause the refusal.
  Layout other = layout_new(*container_new(2, container_outline(20, 10), {}, CDEConfig{}));
  EXPECT_EQ(test::broken_text([&] { layout_restore(other, snap); }),
            "a snapshot of container 1 cannot be restored into container 2");
}

}  // namespace
}  // namespace colvane
