#pragma once
// A phase's deadline: now + the phase's time limit on the run's clock, set
// when the phase starts. Only the thread that runs the phase reads the clock
// (never a separator worker), so with a fake clock a run repeats exactly.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "entities/clock.hpp"

namespace pelorin {

// A clock that reads the work done instead of the time: it advances one tick
// per separator iteration and never on a read. A run on it is bounded by a
// number of iterations (a deadline of n ticks) and repeats bit for bit.
class WorkClock final : public colvane::Clock {
 public:
  static constexpr std::chrono::nanoseconds tick = std::chrono::milliseconds(1);
  colvane::Instant now() const override {
    return colvane::Instant{} + tick * ticks_.load(std::memory_order_relaxed);
  }
  void advance() const noexcept { ticks_.fetch_add(1, std::memory_order_relaxed); }
  std::int64_t ticks() const noexcept { return ticks_.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::int64_t> ticks_{0};
};

class Terminator {
 public:
  Terminator(std::shared_ptr<const colvane::Clock> clock, std::chrono::nanoseconds limit)
      : clock_(std::move(clock)),
        work_(dynamic_cast<const WorkClock*>(clock_.get())),
        start_(clock_->now()),
        deadline_(start_ + limit),
        limit_(limit) {}

  // Whether the deadline has passed (reads the clock).
  bool is_over() const { return clock_->now() > deadline_; }
  colvane::Instant now() const { return clock_->now(); }
  // Counts one separator iteration (advances a work clock, nothing otherwise).
  void count_iteration() const noexcept {
    if (work_ != nullptr) work_->advance();
  }
  colvane::Instant start() const noexcept { return start_; }
  colvane::Instant deadline() const noexcept { return deadline_; }
  std::chrono::nanoseconds limit() const noexcept { return limit_; }
  const std::shared_ptr<const colvane::Clock>& clock() const noexcept { return clock_; }

 private:
  std::shared_ptr<const colvane::Clock> clock_;
  const WorkClock* work_ = nullptr;
  colvane::Instant start_;
  colvane::Instant deadline_;
  std::chrono::nanoseconds limit_;
};

}  // namespace pelorin
