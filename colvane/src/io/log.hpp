#pragma once
// The engine's log facade. The engine knows nothing of the application's log:
// it hands records (target, level, message) to one process-wide Sink.
//
// Connecting it: the application calls colvane::log::set_sink once at start
// with a Sink that forwards to its own log (mapping the target and level) and
// answers enabled() with that log's level for the target, so that filtered
// records are never formatted. Tests install a capturing sink. Without a sink
// every record is dropped.
//
// The sink is read without locking on every record; it may be called from
// several threads at once (the item import runs in parallel), so write() must
// be thread-safe. A sink replaced by set_sink stays alive until the process
// ends, so a record being written while the sink changes never dangles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace colvane::log {

enum class Level : std::uint8_t {
  Trace,  // step-by-step detail
  Debug,  // developer detail
  Info,   // what the engine did (below what the application writes for the engine)
  Warn,   // something the operator should know
  Error,  // something failed
};

std::string_view level_name(Level level);

// Targets of the engine's records.
inline constexpr std::string_view target_import = "colvane::io::import";
inline constexpr std::string_view target_shape_modification = "colvane::geometry::shape_modification";

class Sink {
 public:
  virtual ~Sink() = default;
  // Asked before a record is formatted; false drops the record unformatted.
  virtual bool enabled(std::string_view target, Level level) const = 0;
  virtual void write(std::string_view target, Level level, std::string_view message) = 0;
};

// Installs the process-wide sink (nullptr: drop everything).
void set_sink(std::shared_ptr<Sink> sink);
// The current sink, or nullptr.
Sink* current_sink() noexcept;

template <typename... Args>
void record(std::string_view target, Level level, fmt::format_string<Args...> f, Args&&... args) {
  Sink* sink = current_sink();
  if (sink == nullptr || !sink->enabled(target, level)) return;
  sink->write(target, level, fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(target, Level::Debug, f, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(target, Level::Info, f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(target, Level::Warn, f, std::forward<Args>(args)...);
}
template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(target, Level::Error, f, std::forward<Args>(args)...);
}

}  // namespace colvane::log
