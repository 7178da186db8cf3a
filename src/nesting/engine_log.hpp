#pragma once
// Connects the nesting engine's log facade to the application's log, once per
// process, unless a sink is already in place (the benchmark installs its own).
#include <string_view>

#include "io/log.hpp"

namespace zeft::nesting {

// Each engine record goes to the application logger of its own target, whose
// level (Warn for the engine's targets) decides before anything is formatted.
// The benchmark's sink builds on this one.
class AppLogSink : public colvane::log::Sink {
 public:
  bool enabled(std::string_view target, colvane::log::Level level) const override;
  void write(std::string_view target, colvane::log::Level level, std::string_view message) override;
};

void connect_engine_log();

}  // namespace zeft::nesting
