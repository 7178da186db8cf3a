#pragma once
// The monotonic clock that solutions are stamped with and that every deadline
// reads. Production uses std::chrono::steady_clock; tests inject a fake that
// advances a fixed step per read, so timing-dependent paths repeat exactly.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace colvane {

using Instant = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

// Starts at `start` and advances by `step` on every read (thread-safe).
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::chrono::nanoseconds step, Instant start = Instant{}) : start_(start), step_(step) {}
  Instant now() const override {
    const std::int64_t n = reads_.fetch_add(1, std::memory_order_relaxed);
    return start_ + step_ * n;
  }
  std::int64_t reads() const noexcept { return reads_.load(std::memory_order_relaxed); }

 private:
  Instant start_;
  std::chrono::nanoseconds step_;
  mutable std::atomic<std::int64_t> reads_{0};
};

// The process-wide steady clock.
inline std::shared_ptr<const Clock> steady_clock() {
  static const auto clock = std::make_shared<const SteadyClock>();
  return clock;
}

}  // namespace colvane
