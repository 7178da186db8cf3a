#pragma once
// The bodies of nest_parts and place_parts (pool commands, argument `request`).
#include "lib/command.hpp"

namespace zeft::nesting {

// Replies a NestReply; rejects with the service's message as a bare text.
Outcome nest_parts_command(const Call& call);
// Replies a PlaceReply; rejects with the service's message as a bare text.
Outcome place_parts_command(const Call& call);

}  // namespace zeft::nesting
