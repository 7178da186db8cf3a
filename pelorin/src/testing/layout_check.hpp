#pragma once
// Test helper: the engine's exact verdict on a whole layout.
#include <string>
#include <vector>

#include "entities/layout.hpp"

namespace pelorin::test {

// One text per placed copy that collides with anything but its own hazard,
// naming the copy's slot and what it hits; empty for a collision-free layout.
std::vector<std::string> layout_collisions(const colvane::Layout& layout);

}  // namespace pelorin::test
