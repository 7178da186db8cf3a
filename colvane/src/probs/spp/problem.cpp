/*
 * Keeps three records of the same placements in step: the copies in the layout's slot map, their
 * hazards in the collision engine, and the demand still open per item. Placing and removing go
 * through the layout and adjust the demand by one. A width change takes the live hazards out as a
 * list, rewrites those of moved copies and registers the list in a new copy of the container's
 * base engine. A restore brings in a snapshot and derives the demand from its copies. Slot order
 * and hazard order count as state, so the combined operations reproduce them as the separate steps
 * would.
 */
#include "probs/spp/problem.hpp"

#include <algorithm>
#include <optional>

#include "geometry/broken_invariant.hpp"
#include "probs/spp/strip.hpp"

namespace colvane {

namespace {

// Divides the items' input areas, not those of the shapes used for collisions, by the usable
// container area. Two unit squares on a 10 by 2 strip give 2 / 20 = 0.1. The sum starts at -0 so
// that an empty layout yields -0.
float density_of(const Container& container, const PlacedItemMap& placed, const std::vector<Item>& items) {
  float placed_area = -0.0f;
  placed.for_each([&](PlacedItemKey, const PlacedItem& p) { placed_area += items[p.item_id].input_shape->shape->area; });
  float usable = container.outer_orig->shape->area;
  // Only zone 0 reduces the usable area. A strip's container is built without zones, so there the
  // divisor is the whole outer shape.
  if (const auto& excluded = container.quality_zones[0]) {
    for (const SharedPolygon& s : excluded->input_shapes) usable -= s->area;
  }
  return placed_area / usable;
}

}  // namespace

SPProblem SPProblem::create(std::shared_ptr<const StripInstance> instance, std::shared_ptr<const Clock> clock) {
  std::vector<std::uint64_t> demand;
  demand.reserve(instance->items.size());
  for (const Item& i : instance->items) demand.push_back(i.demand);
  // Copied out first because the return statement moves `instance` away, and arguments are
  // evaluated in no fixed order.
  const Strip strip = instance->strip;
  Layout layout = layout_new(strip_container(strip));
  return SPProblem(std::move(instance), std::move(layout), std::move(demand), strip,
                   clock ? std::move(clock) : steady_clock());
}

PlacedItemKey SPProblem::place_item(std::size_t item_id, const DTransformation& d) {
  // The id must be checked before the next line uses it as an index. Both checks come before any
  // change, so a refused placement leaves the problem as it was.
  if (item_id >= instance->items.size()) broken_invariant("item {} does not exist", item_id);
  if (remaining_demand[item_id] == 0) broken_invariant("item {} has no remaining demand", item_id);
  remaining_demand[item_id] -= 1;
  return layout_place_item(layout, *instance->items[item_id].shape, item_id, d);
}

std::pair<std::size_t, DTransformation> SPProblem::remove_item(PlacedItemKey key) {
  // The layout goes first: a stale key throws here, before the demand is credited.
  auto removed = layout_remove_item(layout, key);
  remaining_demand[removed.first] += 1;
  return removed;
}

void SPProblem::change_strip_width(float width) { change_strip_width(width, {}); }

void SPProblem::change_strip_width(float width, std::span<const std::pair<PlacedItemKey, DTransformation>> moves) {
  // Written as a negation so that NaN is refused along with zero and negative widths.
  if (!(width > 0.0f)) throw BrokenInvariant("strip width must be positive");
  // apply_width_change edits the slot map move by move, so stale keys are looked for in a pass of
  // their own.
  for (const auto& move : moves) {
    if (!layout.placed_items.contains(move.first)) throw BrokenInvariant("key is not valid anymore");
  }
  apply_width_change(width, moves, layout.cde.active_dynamic_hazards());
}

void SPProblem::apply_width_change(float width, std::span<const std::pair<PlacedItemKey, DTransformation>> moves,
                                   std::vector<Hazard> hazards) {
  for (const auto& [key, d] : moves) {
    // Removing and placing again frees the copy's slot and takes it back at
    // once, in the slot map and in the engine alike: the copy keeps its place
    // in both orders and only its record changes.
    std::optional<PlacedItem> removed = layout.placed_items.remove(key);
    if (!removed) throw BrokenInvariant("key is not valid anymore");
    // The entity is made of item id, transformation and key, so the hazard can only be found with
    // the values from before the move.
    const HazardEntity old_entity = HazardEntity::placed_item(removed->item_id, removed->d_transf, key);
    const auto h = std::find_if(hazards.begin(), hazards.end(), [&](const Hazard& x) { return x.entity == old_entity; });
    if (h == hazards.end()) throw BrokenInvariant("Cannot deregister hazard that is not registered");
    const std::size_t item_id = removed->item_id;
    auto shape = std::make_shared<const SimplePolygon>(
        transformed_clone(*instance->items[item_id].shape, transformation_from_d(d)));
    // The record and its hazard share one shape object. The hazard is overwritten in place,
    // because its position in the list decides when it is registered below.
    const PlacedItemKey moved = layout.placed_items.insert(PlacedItem{item_id, d, shape});
    *h = Hazard{HazardEntity::placed_item(item_id, d, moved), std::move(shape), true};
  }
  // The container of a strip depends on the strip alone: at the same width
  // the one in place is what a new build would give.
  if (width != strip.width) {
    // The width must be set first: strip_container reads it for both the rectangle and the
    // container's id.
    strip.width = width;
    layout.container = strip_container(strip);
  }
  // Copying the base engine drops every hazard of the old one, even at an unchanged width. The
  // list must therefore have been gathered before this point.
  layout.cde = *layout.container.base_cde;
  for (Hazard& h : hazards) layout.cde.register_hazard(std::move(h));
}

void SPProblem::restore_between_width_changes(float first_width,
                                              std::span<const std::pair<PlacedItemKey, DTransformation>> first_moves,
                                              const SPSolution& solution, float width,
                                              std::span<const std::pair<PlacedItemKey, DTransformation>> moves) {
  if (!(first_width > 0.0f) || !(width > 0.0f)) throw BrokenInvariant("strip width must be positive");
  for (const auto& move : first_moves) {
    if (!layout.placed_items.contains(move.first)) throw BrokenInvariant("key is not valid anymore");
  }
  Strip first_strip = strip;
  first_strip.width = first_width;
  // The whole strip is compared, not just the width. Equal strips are also the case in which
  // restore works by difference, which is what the steps below imitate.
  if (!(first_strip == solution.strip)) broken_invariant("the solution is not on the strip of the first width");
  const LayoutSnapshot& snapshot = solution.layout_snapshot;
  if (snapshot.container.id != strip_container_id(first_strip)) {
    broken_invariant("a snapshot of container {} cannot be restored into container {}", snapshot.container.id,
                     strip_container_id(first_strip));
  }

  // The first change: the moved copies take their slots back under new
  // keys, and every dynamic hazard goes into a fresh copy of the base
  // engine's slots, in slot order. A moved copy's shape is cloned only if
  // its hazard lasts to the end.
  PlacedItemMap copies = layout.placed_items;
  // This list and the slot map above are scratch copies. They yield the keys and the hazard order
  // of the first change while the problem itself stays untouched.
  std::vector<Hazard> first = layout.cde.active_dynamic_hazards();
  for (const auto& [key, d] : first_moves) {
    std::optional<PlacedItem> removed = copies.remove(key);
    if (!removed) throw BrokenInvariant("key is not valid anymore");
    const HazardEntity old_entity = HazardEntity::placed_item(removed->item_id, removed->d_transf, key);
    const auto h = std::find_if(first.begin(), first.end(), [&](const Hazard& x) { return x.entity == old_entity; });
    if (h == first.end()) throw BrokenInvariant("Cannot deregister hazard that is not registered");
    // The null shape marks a copy moved by the first change. Its new key is still needed, since it
    // becomes part of the hazard's entity.
    const PlacedItemKey moved = copies.insert(PlacedItem{removed->item_id, d, nullptr});
    *h = Hazard{HazardEntity::placed_item(removed->item_id, d, moved), nullptr, true};
  }
  HazardMap slots = snapshot.container.base_cde->hazards();
  for (Hazard& h : first) slots.insert(std::move(h));

  // The restore, as layout_restore does it on the engine.
  restore_dynamic_hazards(
      slots, snapshot.dynamic_hazards, [&](HazardKey key) { slots.remove(key); },
      [&](const Hazard& h) { slots.insert(h); });

  // The hazards the last change registers, in slot order.
  std::vector<Hazard> hazards;
  hazards.reserve(snapshot.dynamic_hazards.size());
  slots.for_each([&](HazardKey, const Hazard& h) {
    // Hazards that are not dynamic came with the base engine's slots. The last change starts from
    // a base engine again, so passing them on would register them twice.
    if (!h.dynamic) return;
    hazards.push_back(h);
    // Still null here means that a hazard of the first change outlived the restore. Its shape is
    // built now from the item and the entity's transformation.
    if (!h.shape) {
      hazards.back().shape = std::make_shared<const SimplePolygon>(
          transformed_clone(*instance->items[h.entity.item_id].shape, transformation_from_d(h.entity.d_transf)));
    }
  });

  // From here until apply_width_change replaces it, layout.cde does not match the copies.
  layout.placed_items = snapshot.placed_items;
  layout.container = snapshot.container;
  strip = solution.strip;
  recount_demand();
  // These keys name the solution's copies, so they are checked against its map and not the one
  // this call began with.
  for (const auto& move : moves) {
    if (!layout.placed_items.contains(move.first)) throw BrokenInvariant("key is not valid anymore");
  }
  apply_width_change(width, moves, std::move(hazards));
}

SPSolution SPProblem::save() const {
  return SPSolution{layout_snapshot(layout), strip, clock_->now()};
}

void SPProblem::restore(const SPSolution& solution) {
  if (strip == solution.strip) {
    layout_restore(layout, solution.layout_snapshot);
  } else {
    // A snapshot cannot go into a container of another width, so a separate layout is built on the
    // solution's container. It replaces the current one only after its restore has succeeded.
    Layout fresh = layout_new(container_clone(solution.layout_snapshot.container));
    layout_restore(fresh, solution.layout_snapshot);
    layout = std::move(fresh);
    strip = solution.strip;
  }
  recount_demand();
}

void SPProblem::recount_demand() {
  // Starts from the full demand and takes one off per placed copy: demands {1, 4} with three
  // copies of item 1 leave {1, 1}. The check below keeps the unsigned count from wrapping around.
  for (std::size_t i = 0; i < instance->items.size(); ++i) remaining_demand[i] = instance->items[i].demand;
  layout.placed_items.for_each([&](PlacedItemKey, const PlacedItem& p) {
    if (remaining_demand[p.item_id] == 0) broken_invariant("more copies of item {} than its demand", p.item_id);
    remaining_demand[p.item_id] -= 1;
  });
}

float SPProblem::layout_density() const { return density_of(layout.container, layout.placed_items, instance->items); }

float layout_density(const SPSolution& solution, const std::vector<Item>& items) {
  return density_of(solution.layout_snapshot.container, solution.layout_snapshot.placed_items, items);
}

}  // namespace colvane
