#pragma once
// Runs one command body directly with a JSON arguments object and an
// application handle whose data (and logs) live in a given folder.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/command.hpp"
#include "test_support/command_call.hpp"

namespace zeft::test {

inline Outcome run_body(const CommandBody& body, const std::string& name, Json args = Json::object(),
                        std::optional<std::filesystem::path> data = std::nullopt) {
  RecordingEventSink events;
  AppHandle::Places places;
  places.data = std::move(data);
  AppHandle app(events, places);
  Arguments arguments(name, std::move(args));
  return body(Call{name, arguments, app});
}

}  // namespace zeft::test
