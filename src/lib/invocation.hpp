#pragma once
// One command call as the bridge hands it to the dispatcher.
#include <string>

#include "lib/arguments.hpp"
#include "lib/responder.hpp"

namespace zeft {

struct Invocation {
  std::string command;   // the name as the page sent it
  Arguments arguments;   // the arguments object (or, in principle, a byte body)
  Responder responder;   // the one-shot answer
};

// The bridge's rejection of a name the dispatcher declined.
std::string command_not_found_text(std::string_view command);

}  // namespace zeft
