#pragma once
// Builds the compiled-in configuration on a thread of its own with an 8 MiB
// stack and waits for it, as the start-up requires before the application
// object exists.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "config/app_context.hpp"

namespace zeft {

inline constexpr std::size_t config_thread_stack_bytes = 8 * 1024 * 1024;

// The whole text for standard error on failure:
//   "unable to create thread with 8MiB stack: {reason}"
//   "the compiled-in configuration could not be created: {error}"
std::expected<config::AppContext, std::string> build_context_on_config_thread();

// The same for any builder (tests).
std::expected<config::AppContext, std::string> build_on_config_thread(
    const std::function<std::expected<config::AppContext, std::string>()>& build,
    std::size_t stack_bytes = config_thread_stack_bytes);

}  // namespace zeft
