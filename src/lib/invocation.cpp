/*
 * Formats the command name as given, without quotes or escaping.
 */
#include "lib/invocation.hpp"

#include <fmt/format.h>

namespace zeft {

std::string command_not_found_text(std::string_view command) { return fmt::format("Command {} not found", command); }

}  // namespace zeft
