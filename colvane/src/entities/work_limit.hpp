#pragma once
// A bound on long preparation work (outline validation, simplification, pole
// search): a deadline on a clock and a flag that abandons the work early, for
// example once a sibling item of the same import has failed. Loops poll it
// with `check`, which throws PreparationStopped; the item import catches that
// and reports the item whose preparation was running.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "entities/clock.hpp"

namespace colvane {

// Thrown by WorkLimit::check; never leaves the item import.
class PreparationStopped final : public std::exception {
 public:
  explicit PreparationStopped(bool timed_out) noexcept : timed_out_(timed_out) {}
  // True when the deadline passed, false when the work was abandoned.
  bool timed_out() const noexcept { return timed_out_; }
  const char* what() const noexcept override {
    return timed_out_ ? "the preparation ran out of time" : "the preparation was abandoned";
  }

 private:
  bool timed_out_;
};

class WorkLimit {
 public:
  // Unbounded: never stops anything.
  WorkLimit() = default;
  WorkLimit(std::shared_ptr<const Clock> clock, Instant deadline) : clock_(std::move(clock)), deadline_(deadline) {}

  // The same deadline, also abandoned once `abandoned` is set.
  WorkLimit with_abandon_flag(const std::atomic<bool>* abandoned) const {
    WorkLimit l = *this;
    l.abandoned_ = abandoned;
    return l;
  }

  bool bounded() const noexcept { return clock_ != nullptr || abandoned_ != nullptr; }

  // Whether the deadline has passed (reads the clock).
  bool passed() const { return clock_ != nullptr && clock_->now() >= deadline_; }

  // Throws PreparationStopped once the work is abandoned or the deadline has
  // passed. The clock is read on every call: callers poll every few thousand
  // steps of their own.
  void check() const {
    // The deadline first: work still running when it passed reports so,
    // even when a sibling noticed it sooner and abandoned the rest.
    if (passed()) throw PreparationStopped(true);
    if (abandoned_ != nullptr && abandoned_->load(std::memory_order_acquire)) throw PreparationStopped(false);
  }

 private:
  std::shared_ptr<const Clock> clock_;
  Instant deadline_{};
  const std::atomic<bool>* abandoned_ = nullptr;
};

// Polls a limit every `period` calls of `tick` (nothing at all when unbounded).
class WorkPoll {
 public:
  explicit WorkPoll(const WorkLimit* limit, std::uint32_t period = 1024) noexcept
      : limit_(limit != nullptr && limit->bounded() ? limit : nullptr), period_(period) {}
  void tick() {
    if (limit_ == nullptr) return;
    if (++count_ >= period_) {
      count_ = 0;
      limit_->check();
    }
  }

 private:
  const WorkLimit* limit_;
  std::uint32_t period_;
  std::uint32_t count_ = 0;
};

}  // namespace colvane
