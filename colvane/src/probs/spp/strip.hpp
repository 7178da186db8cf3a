#pragma once
// The strip's container: the rectangle (0, 0)-(width, height), no zones,
// identified by the bit pattern of its width.
#include <cstddef>

#include "entities/container.hpp"
#include "probs/spp/instance.hpp"

namespace colvane {

// A failure to build it is a BrokenInvariant.
Container strip_container(const Strip& strip);
// The id strip_container gives.
std::size_t strip_container_id(const Strip& strip) noexcept;

}  // namespace colvane
