#pragma once
// Test helper: a log sink that keeps every record at or above a level and
// restores "no sink" when it goes out of scope.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/log.hpp"

namespace colvane::test {

struct CapturedRecord {
  std::string target;
  log::Level level;
  std::string message;
};

class CaptureSink : public log::Sink {
 public:
  explicit CaptureSink(log::Level min_level) : min_level_(min_level) {}
  bool enabled(std::string_view, log::Level level) const override { return level >= min_level_; }
  void write(std::string_view target, log::Level level, std::string_view message) override {
    std::lock_guard lock(mutex_);
    records_.push_back({std::string(target), level, std::string(message)});
  }
  std::vector<CapturedRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records()) out.push_back(r.message);
    return out;
  }

 private:
  log::Level min_level_;
  mutable std::mutex mutex_;
  std::vector<CapturedRecord> records_;
};

// Installs a CaptureSink for the scope of a test.
class ScopedCapture {
 public:
  explicit ScopedCapture(log::Level min_level = log::Level::Trace)
      : sink_(std::make_shared<CaptureSink>(min_level)) {
    log::set_sink(sink_);
  }
  ~ScopedCapture() { log::set_sink(nullptr); }
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;
  CaptureSink& sink() { return *sink_; }

 private:
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace colvane::test
