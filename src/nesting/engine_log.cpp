#include "nesting/engine_log.hpp"

#include <memory>
#include <mutex>

#include "io/log.hpp"
#include "lib/log.hpp"

namespace zeft::nesting {

namespace {

spdlog::level::level_enum to_spdlog(colvane::log::Level level) {
  switch (level) {
    case colvane::log::Level::Trace: return spdlog::level::trace;
    case colvane::log::Level::Debug: return spdlog::level::debug;
    case colvane::log::Level::Info: return spdlog::level::info;
    case colvane::log::Level::Warn: return spdlog::level::warn;
    case colvane::log::Level::Error: return spdlog::level::err;
  }
  return spdlog::level::err;
}

// Each engine record goes to the application logger of its own target, whose
// level (Warn for the engine's targets) decides before anything is formatted.
class AppLogSink final : public colvane::log::Sink {
 public:
  bool enabled(std::string_view target, colvane::log::Level level) const override {
    return zeft::log::target(target)->should_log(to_spdlog(level));
  }
  void write(std::string_view target, colvane::log::Level level, std::string_view message) override {
    zeft::log::target(target)->log(to_spdlog(level), "{}", message);
  }
};

}  // namespace

void connect_engine_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (colvane::log::current_sink() == nullptr) colvane::log::set_sink(std::make_shared<AppLogSink>());
  });
}

}  // namespace zeft::nesting
