#pragma once
// One arrangement of placed copies in a container: a slot map of placed
// copies and the layout's own collision engine (the container's static
// hazards plus one dynamic hazard per copy).
#include <algorithm>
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

// What a restore changes in `hazards` to leave exactly `snapshot`'s dynamic
// hazards registered: first `remove(key)` for each registered dynamic hazard
// whose entity the snapshot lacks, then `add(hazard)` for each snapshot hazard
// not registered yet. The order decides which slots the added hazards take,
// so every replay of a restore goes through here.
template <class Remove, class Add>
void restore_dynamic_hazards(const HazardMap& hazards, const std::vector<Hazard>& snapshot, Remove&& remove,
                             Add&& add) {
  struct Current {
    HazardEntity entity;
    HazardKey key;
  };
  // Scratch lists of the thread: workers restore at every step.
  thread_local std::vector<Current> current;
  thread_local std::vector<const Hazard*> to_register;
  current.clear();
  to_register.clear();
  hazards.for_each([&](HazardKey k, const Hazard& h) {
    if (h.dynamic) current.push_back({h.entity, k});
  });
  for (const Hazard& h : snapshot) {
    auto it = std::find_if(current.begin(), current.end(), [&](const Current& c) { return c.entity == h.entity; });
    if (it != current.end()) {
      *it = current.back();
      current.pop_back();
    } else {
      to_register.push_back(&h);
    }
  }
  for (const Current& c : current) remove(c.key);
  for (const Hazard* h : to_register) add(*h);
}

}  // namespace colvane
