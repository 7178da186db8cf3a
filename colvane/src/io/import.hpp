#pragma once
// Import of the nesting service's job: every external item becomes an Item
// (validated outline centred on its centroid, prepared, with its surrogate);
// then the item list is checked and the strip derived. Items are imported in
// parallel on the process-wide oneTBB pool. Log target colvane::io::import.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "entities/work_limit.hpp"
#include "io/ext_repr.hpp"
#include "probs/spp/instance.hpp"

namespace colvane {

// With a limit, the outline's preparation polls it and PreparationStopped
// leaves this function.
std::expected<Item, std::string> import_item(const ExternalItem& item, const InstanceConfig& config,
                                             const WorkLimit* limit = nullptr);

struct ImportFailure {
  std::string text;
  // Set when the limit's deadline passed: the first position, in the external
  // item list, of an item whose preparation was then running.
  std::optional<std::size_t> timed_out_item;
};
// Failures, in the order they are checked: any item's own failure; "All
// items should have consecutive IDs starting from 0. IDs: [..]"; "ExtSPInstance
// must have at least one item with positive demand"; "strip height must be
// positive"; "strip width must be positive".
std::expected<StripInstance, std::string> import_instance(const ExtSPInstance& instance, const InstanceConfig& config);
// The same within a limit: once its deadline passes, the items being prepared
// stop and the failure names the first of them (text "the preparation ran out
// of time"). Once any item fails, the items still running are abandoned.
std::expected<StripInstance, ImportFailure> import_instance_within(const ExtSPInstance& instance,
                                                                   const InstanceConfig& config,
                                                                   const WorkLimit& limit);
// New Item records sharing the shapes (reference count + 1).
std::vector<Item> clone_items(const std::vector<Item>& items);

// The allowed rotations of an external item: absent -> AnyAngle; empty or the
// single value 0 (or -0) -> NoRotation; otherwise the degrees as radians.
AllowedRotations import_rotations(const std::optional<std::vector<float>>& degrees);

}  // namespace colvane
