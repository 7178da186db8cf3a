/*
 * Keeps a layout's placed items and its collision engine in step: placing and removing update
 * both, and a snapshot captures both.
 */
#include "entities/layout.hpp"

#include <algorithm>
#include <optional>

#include "geometry/broken_invariant.hpp"

namespace colvane {

Layout layout_new(const Container& container) {
  // Copies the base engine, so hazards registered here do not reach the container's shared one.
  return Layout{container, PlacedItemMap{}, *container.base_cde};
}

PlacedItemKey layout_place_item(Layout& layout, const SimplePolygon& item_shape, std::size_t item_id,
                                const DTransformation& d) {
  auto shape = std::make_shared<const SimplePolygon>(transformed_clone(item_shape, transformation_from_d(d)));
  // Insertion comes first because the hazard's entity contains the new key. The item and the
  // hazard share one shape.
  const PlacedItemKey key = layout.placed_items.insert(PlacedItem{item_id, d, shape});
  layout.cde.register_hazard(Hazard{HazardEntity::placed_item(item_id, d, key), std::move(shape), true});
  return key;
}

std::pair<std::size_t, DTransformation> layout_remove_item(Layout& layout, PlacedItemKey key) {
  std::optional<PlacedItem> removed = layout.placed_items.remove(key);
  if (!removed) throw BrokenInvariant("key is not valid anymore");
  // Uses the removed record, since the entity must be rebuilt with the same id, transformation and
  // key.
  layout.cde.deregister_hazard(HazardEntity::placed_item(removed->item_id, removed->d_transf, key));
  return {removed->item_id, removed->d_transf};
}

LayoutSnapshot layout_snapshot(const Layout& layout) {
  return LayoutSnapshot{layout.container, layout.placed_items, layout.cde.active_dynamic_hazards()};
}

void layout_restore(Layout& layout, const LayoutSnapshot& snapshot) {
  if (layout.container.id != snapshot.container.id) {
    broken_invariant("a snapshot of container {} cannot be restored into container {}", snapshot.container.id,
                     layout.container.id);
  }
  // Brings back slot versions and the free list too, so keys inside the snapshot's hazards match
  // the items again.
  layout.placed_items = snapshot.placed_items;
  restore_dynamic_hazards(
      layout.cde.hazards(), snapshot.dynamic_hazards, [&](HazardKey key) { layout.cde.deregister_hazard_by_key(key); },
      [&](const Hazard& h) { layout.cde.register_hazard(h); });
}

}  // namespace colvane
