/*
 * Passes engine log records to the application's loggers, translating the level on the way. The
 * check and the write use the same translation and the same target, so they agree on what is
 * logged.
 */
#include "nesting/engine_log.hpp"

#include <memory>
#include <mutex>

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

}  // namespace

bool AppLogSink::enabled(std::string_view target, colvane::log::Level level) const {
  return zeft::log::target(target)->should_log(to_spdlog(level));
}

void AppLogSink::write(std::string_view target, colvane::log::Level level, std::string_view message) {
  zeft::log::target(target)->log(to_spdlog(level), "{}", message);
}

void connect_engine_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The check runs inside the once, so a sink found on the first call settles the matter for
    // later calls too.
    if (colvane::log::current_sink() == nullptr) colvane::log::set_sink(std::make_shared<AppLogSink>());
  });
}

}  // namespace zeft::nesting
