#pragma once
// The strip-packing problem the optimizer works on: one layout on a strip of
// fixed height and changing width, and the copies of each item still to
// place. A problem and its solutions belong to one thread at a time; workers
// hold their own copies (items and shapes shared).
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "entities/clock.hpp"
#include "entities/layout.hpp"
#include "probs/spp/instance.hpp"

namespace colvane {

// A saved state of a problem (no demand counts: they follow from the copies).
struct SPSolution {
  LayoutSnapshot layout_snapshot;
  Strip strip;
  Instant time_stamp;  // when it was saved, on the problem's clock
};

class SPProblem {
 public:
  // Remaining demand from the items' demands and an empty layout on the
  // instance's strip. `clock` stamps saved solutions (the steady clock when
  // absent) and is the one clock the run's deadlines read.
  static SPProblem create(std::shared_ptr<const StripInstance> instance,
                          std::shared_ptr<const Clock> clock = steady_clock());

  // Places a copy; the item must exist and have remaining demand.
  PlacedItemKey place_item(std::size_t item_id, const DTransformation& d);
  // "key is not valid anymore" / "Cannot deregister hazard that is not registered".
  std::pair<std::size_t, DTransformation> remove_item(PlacedItemKey key);
  // Rebuilds the container and the engine for a new width and registers the
  // copies again; keys and transformations stay. "strip width must be positive".
  void change_strip_width(float width);
  // Moves copies, in the given order, and changes the width: the same state
  // as remove_item and place_item for each move followed by
  // change_strip_width(width), without first registering the moved copies in
  // the engine about to be replaced. A moved copy keeps its slot under a new
  // key, as with remove and place. A bad width or a stale key ("key is not
  // valid anymore") throws before anything changes.
  void change_strip_width(float width, std::span<const std::pair<PlacedItemKey, DTransformation>> moves);
  // change_strip_width(first_width, first_moves), then restore(solution),
  // then change_strip_width(width, moves) with moves naming the solution's
  // copies: the same state, without building the container and the engine
  // of the first width, which the last step replaces. What the skipped steps
  // hand on is the order of the hazard slots, the order in which the last
  // step registers the hazards: it is worked out on the slots alone. The
  // solution's strip must be this problem's strip at first_width.
  void restore_between_width_changes(float first_width,
                                     std::span<const std::pair<PlacedItemKey, DTransformation>> first_moves,
                                     const SPSolution& solution, float width,
                                     std::span<const std::pair<PlacedItemKey, DTransformation>> moves);
  SPSolution save() const;
  // In place by difference when the strips are equal, otherwise rebuilt on
  // the solution's container; then the remaining demand is recounted.
  void restore(const SPSolution& solution);
  // Placed input area over the strip's area, in single precision.
  float layout_density() const;

  // The placed copies in slot order: f(PlacedItemKey, const PlacedItem&).
  template <class F>
  void for_each_placed_item(F&& f) const {
    layout.placed_items.for_each(std::forward<F>(f));
  }
  const Clock& clock() const noexcept { return *clock_; }
  std::shared_ptr<const Clock> shared_clock() const noexcept { return clock_; }

  std::shared_ptr<const StripInstance> instance;  // never changed
  Layout layout;
  std::vector<std::uint64_t> remaining_demand;  // per item id
  Strip strip;

 private:
  SPProblem(std::shared_ptr<const StripInstance> inst, Layout l, std::vector<std::uint64_t> demand, Strip s,
            std::shared_ptr<const Clock> clock)
      : instance(std::move(inst)),
        layout(std::move(l)),
        remaining_demand(std::move(demand)),
        strip(s),
        clock_(std::move(clock)) {}

  // The second half of a width change: moves copies and their hazards in
  // `hazards` (the dynamic hazards in slot order), changes the width and
  // registers the hazards in a copy of the container's base engine.
  void recount_demand();
  void apply_width_change(float width, std::span<const std::pair<PlacedItemKey, DTransformation>> moves,
                          std::vector<Hazard> hazards);

  std::shared_ptr<const Clock> clock_;
};

// Density of a saved solution: placed input area (slot order, from -0) over
// the container's input area minus its quality-0 zone.
float layout_density(const SPSolution& solution, const std::vector<Item>& items);

}  // namespace colvane
