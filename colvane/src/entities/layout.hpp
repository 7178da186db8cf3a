#pragma once
// One arrangement of placed copies in a container: a slot map of placed
// copies and the layout's own collision engine (the container's static
// hazards plus one dynamic hazard per copy).
#include <cstddef>
#include <utility>
#include <vector>

#include "entities/container.hpp"

namespace colvane {

struct PlacedItem {
  std::size_t item_id = 0;
  DTransformation d_transf;
  SharedPolygon shape;  // the item's collision outline moved by d_transf, shared with its hazard
};

using PlacedItemMap = SlotMap<PlacedItem, PlacedItemKey>;

struct Layout {
  Container container;  // a copy of the record; shapes and base engine shared
  PlacedItemMap placed_items;
  CDEngine cde;
};

// A saved layout: the container record, the slot map (keys, versions and free
// list included) and the dynamic hazards in slot order.
struct LayoutSnapshot {
  Container container;
  PlacedItemMap placed_items;
  std::vector<Hazard> dynamic_hazards;
};

// An empty layout with a copy of the container's base engine.
Layout layout_new(const Container& container);
// Moves the item's collision outline by `d` (once, shared by the copy and its
// hazard), stores the copy and registers its hazard.
PlacedItemKey layout_place_item(Layout& layout, const SimplePolygon& item_shape, std::size_t item_id,
                                const DTransformation& d);
// Frees the copy's slot ("key is not valid anymore" when stale) and
// deregisters its hazard ("Cannot deregister hazard that is not registered").
std::pair<std::size_t, DTransformation> layout_remove_item(Layout& layout, PlacedItemKey key);
LayoutSnapshot layout_snapshot(const Layout& layout);
// Restores a snapshot of the same container, touching only the copies that
// differ: hazards whose entity is in both stay registered.
void layout_restore(Layout& layout, const LayoutSnapshot& snapshot);

}  // namespace colvane
