#pragma once
// Checked access to an item of the instance: an id without an item is a
// broken invariant, the engine's one exception type.
#include <cstddef>

#include "geometry/broken_invariant.hpp"
#include "probs/spp/problem.hpp"

namespace pelorin {

inline const colvane::Item& instance_item(const colvane::SPProblem& problem, std::size_t id) {
  const auto& items = problem.instance->items;
  if (id >= items.size()) colvane::broken_invariant("no item with id {} in the instance ({} items)", id, items.size());
  return items[id];
}

}  // namespace pelorin
