#pragma once
// The strip's container: the rectangle (0, 0)-(width, height), no zones,
// identified by the bit pattern of its width.
#include "entities/container.hpp"
#include "probs/spp/instance.hpp"

namespace colvane {

// A failure to build it is a BrokenInvariant.
Container strip_container(const Strip& strip);

}  // namespace colvane
