#include "io/log.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace colvane::log {

namespace {

std::atomic<Sink*> g_sink{nullptr};

// Every sink ever installed, kept alive so that a reader that loaded the
// pointer just before a replacement can still finish its record.
std::mutex& keep_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::shared_ptr<Sink>>& kept() {
  static auto* v = new std::vector<std::shared_ptr<Sink>>();  // outlives static destruction
  return *v;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "INFO";
}

void set_sink(std::shared_ptr<Sink> sink) {
  std::lock_guard lock(keep_mutex());
  Sink* raw = sink.get();
  if (sink) kept().push_back(std::move(sink));
  g_sink.store(raw, std::memory_order_release);
}

Sink* current_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

}  // namespace colvane::log
