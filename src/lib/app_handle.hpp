#pragma once
// The running application as every command body sees it: its directories and
// its event channel to the windows. Cheap to copy; shared read-only by calls.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_error.hpp"
#include "lib/event_sink.hpp"
#include "lib/json.hpp"

namespace zeft {

class AppHandle {
 public:
  // Fixed places instead of the environment's (tests).
  struct Places {
    std::optional<std::filesystem::path> resources;
    std::optional<std::filesystem::path> data;  // logs go to <data>/logs
  };

  explicit AppHandle(EventSink& events) : events_(&events) {}
  AppHandle(EventSink& events, Places places) : events_(&events), places_(std::move(places)) {}

  std::expected<std::filesystem::path, std::string> resource_dir() const;
  // A file or folder below the resource directory, e.g. resource_path("drivers").
  std::expected<std::filesystem::path, std::string> resource_path(std::string_view relative) const;
  std::expected<std::filesystem::path, std::string> data_dir() const;
  std::expected<std::filesystem::path, std::string> log_dir() const;
  // <data>/drivers, created when missing (see directories.hpp for its texts).
  std::expected<std::filesystem::path, CommandError> installed_driver_dir() const;

  // Emits a named event to every window's listeners.
  std::expected<void, std::string> emit(std::string_view name, const Json& payload) const {
    return events_->emit(name, payload);
  }
  EventSink& events() const { return *events_; }

  // The application's version text ("1.0.76"). By default the build's project
  // version; the desktop shell sets the one of its compiled-in configuration.
  const std::string& version() const { return version_; }
  void set_version(std::string version) { version_ = std::move(version); }

 private:
  EventSink* events_;
  Places places_;
  std::string version_ = build_version();

  static std::string build_version();
};

}  // namespace zeft
