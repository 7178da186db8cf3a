#pragma once
// The process-wide log: one line per record,
//   [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message
// in UTC, to standard output and to "<product>.log" in the log directory,
// rotated by size with the newest rotated files kept beside the current one.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "config/build_settings.hpp"

namespace zeft::log {

inline constexpr std::string_view app_identifier = config::settings::app_identifier;  // a build setting
inline constexpr std::string_view product_name = "ZEFT Software";

using Clock = std::function<std::chrono::system_clock::time_point()>;

struct Options {
  std::filesystem::path dir;                 // the log directory, created when missing
  std::string file_name = std::string(product_name) + ".log";
  std::uint64_t limit_bytes = 2'000'000;     // decimal, not 2 MiB
  std::size_t keep = 5;                      // rotated files kept beside the current one
  bool to_stdout = true;
  Clock clock;                               // empty: the system clock
};

// ${XDG_DATA_HOME:-$HOME/.local/share}/app.zeft.cutter — the application data directory.
std::expected<std::filesystem::path, std::string> data_dir();
// The data directory's "logs" folder (not created here).
std::expected<std::filesystem::path, std::string> log_dir();

// Puts the log in place: creates the directory, opens (and when already at the
// limit, rotates) the file. Fails with a description when either cannot be done.
std::expected<void, std::string> init(const Options& options);

// Drops every sink (tests and tools that re-initialise).
void shutdown();

// The level a target logs at: Warn for "colvane", "pelorin" and their "::"
// sub-targets, Info for everything else.
spdlog::level::level_enum level_for(std::string_view target);

// The logger of one target; records below its level are never formatted.
std::shared_ptr<spdlog::logger> target(std::string_view name);

// The one-line form of a record (without the line end).
std::string format_record(std::chrono::system_clock::time_point when, std::string_view target,
                          spdlog::level::level_enum level, std::string_view message);

template <typename... Args>
void info(std::string_view t, fmt::format_string<Args...> f, Args&&... args) {
  target(t)->info(f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view t, fmt::format_string<Args...> f, Args&&... args) {
  target(t)->warn(f, std::forward<Args>(args)...);
}
template <typename... Args>
void error(std::string_view t, fmt::format_string<Args...> f, Args&&... args) {
  target(t)->error(f, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view t, fmt::format_string<Args...> f, Args&&... args) {
  target(t)->debug(f, std::forward<Args>(args)...);
}

}  // namespace zeft::log
