#pragma once
// The placement service behind place_parts: one copy of each part onto a
// blank that already carries other parts (the obstacles, never moved), without
// the optimizer. Largest parts first, each at the first collision-free spot
// among a grid and the points beside what is already on the blank, nearest the
// start of the blank and then nearest the chosen long edge.
#include <expected>
#include <memory>
#include <string>

#include "entities/clock.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

// The parts' preparation has no time limit from the request: it is bounded
// by this many seconds of `preparation_clock`, after which the part being
// prepared is named and nothing is placed.
inline constexpr float place_preparation_limit_secs = 10.0f;

std::expected<PlaceReply, std::string> place(
    const PlaceRequest& request, std::shared_ptr<const colvane::Clock> clock = colvane::steady_clock(),
    std::shared_ptr<const colvane::Clock> preparation_clock = colvane::steady_clock());

}  // namespace zeft::nesting
