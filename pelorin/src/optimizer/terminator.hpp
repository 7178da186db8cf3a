#pragma once
// A phase's deadline: now + the phase's time limit on the run's clock, set
// when the phase starts. Only the thread that runs the phase reads the clock
// (never a separator worker), so with a fake clock a run repeats exactly.
#include <chrono>
#include <memory>

#include "entities/clock.hpp"

namespace pelorin {

class Terminator {
 public:
  Terminator(std::shared_ptr<const colvane::Clock> clock, std::chrono::nanoseconds limit)
      : clock_(std::move(clock)), start_(clock_->now()), deadline_(start_ + limit), limit_(limit) {}

  // Whether the deadline has passed (reads the clock).
  bool is_over() const { return clock_->now() > deadline_; }
  colvane::Instant now() const { return clock_->now(); }
  colvane::Instant start() const noexcept { return start_; }
  colvane::Instant deadline() const noexcept { return deadline_; }
  std::chrono::nanoseconds limit() const noexcept { return limit_; }
  const std::shared_ptr<const colvane::Clock>& clock() const noexcept { return clock_; }

 private:
  std::shared_ptr<const colvane::Clock> clock_;
  colvane::Instant start_;
  colvane::Instant deadline_;
  std::chrono::nanoseconds limit_;
};

}  // namespace pelorin
