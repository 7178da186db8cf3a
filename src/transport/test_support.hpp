#pragma once
// Helpers for the transport tests: recorded progress, captured log lines and
// pseudo-terminals standing in for serial ports.
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/base_sink.h>

#include "lib/log.hpp"
#include "transport/progress_context.hpp"

namespace zeft::transport::test {

// An event sink that collects the "sent" value of every progress event.
class ProgressLog final : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view name, const Json& payload) override {
    if (name != progress_event_name) return {};
    std::lock_guard lock(mutex_);
    sent_.push_back(payload.at("sent").get<std::uint64_t>());
    return {};
  }
  ProgressContext context(std::string sha, std::uint64_t total) { return ProgressContext{this, std::move(sha), total}; }
  std::vector<std::uint64_t> values() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> sent_;
};

// Records every line logged to one target while alive.
class LogCapture {
 public:
  explicit LogCapture(std::string_view target) : logger_(zeft::log::target(target)) {
    sink_ = std::make_shared<Sink>();
    logger_->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(sink_));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->lines;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::mutex lines_mutex;
    std::vector<std::string> lines;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(lines_mutex);
      lines.push_back(std::string(spdlog::level::to_string_view(msg.level).data(),
                                  spdlog::level::to_string_view(msg.level).size()) +
                      " " + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
  };
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<Sink> sink_;
};

// A pseudo-terminal pair: the slave side plays the serial port, the test reads
// what the transport wrote from the master side.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    slave_path_ = name;
    // Keep one slave descriptor open so the pair stays usable between sends.
    keep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    if (keep_ >= 0) ::close(keep_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && keep_ >= 0; }
  int master() const { return master_; }
  // Hangs the line up: writes on the slave side fail from now on.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  int kept_slave() const { return keep_; }
  const std::string& slave_path() const { return slave_path_; }

 private:
  int master_ = -1;
  int keep_ = -1;
  std::string slave_path_;
};

// A link /dev/ttyUSB-zeft-{pid}{suffix} to a path, removed with this object.
// `ok()` is false when /dev cannot be written (not root).
class DevLink {
 public:
  DevLink(const std::string& target, std::string_view suffix = "") {
    path_ = "/dev/ttyUSB-zeft-" + std::to_string(::getpid()) + std::string(suffix);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    std::filesystem::create_symlink(target, path_, ec);
    ok_ = !ec;
  }
  ~DevLink() {
    std::error_code ec;
    if (ok_) std::filesystem::remove(path_, ec);
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace zeft::transport::test
