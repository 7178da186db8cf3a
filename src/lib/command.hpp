#pragma once
// What a command body is: a function of one call that answers a reply value or
// a rejection value.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/arguments.hpp"
#include "lib/command_error.hpp"
#include "lib/json.hpp"

namespace zeft {

// One call as a body sees it. Everything it needs is here; a body keeps no
// state between calls and shares nothing with other calls but the app handle.
struct Call {
  std::string_view command;
  const Arguments& args;
  const AppHandle& app;
};

// The reply (a JSON value, null for a body that only acts) or the rejection
// value (a CommandError object, a coded text or a bare text).
using Outcome = std::expected<Json, Json>;

using CommandBody = std::function<Outcome(const Call&)>;

// Helpers for bodies.
inline Outcome reply(Json value) { return Outcome(std::move(value)); }
inline std::unexpected<Json> reject(Json value) { return std::unexpected<Json>(std::move(value)); }
inline std::unexpected<Json> reject(std::string text) { return std::unexpected<Json>(Json(std::move(text))); }
inline std::unexpected<Json> reject(const char* text) { return std::unexpected<Json>(Json(text)); }
inline std::unexpected<Json> reject(const CommandError& error) { return std::unexpected<Json>(Json(to_json(error))); }

}  // namespace zeft
