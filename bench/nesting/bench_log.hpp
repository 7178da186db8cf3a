#pragma once
// The benchmark's engine log sink: everything goes on to the application log
// as usual, except that the exploration separator's Info lines are read here
// (the application passes only Warn for the engine), to count evaluations.
#include <mutex>
#include <string_view>

#include "io/log.hpp"
#include "nesting/engine_log.hpp"

namespace nest_bench {

class SeparatorRateSink final : public zeft::nesting::AppLogSink {
 public:
  bool enabled(std::string_view target, colvane::log::Level level) const override;
  void write(std::string_view target, colvane::log::Level level, std::string_view message) override;

  // Starts a new run's count.
  void reset();
  // Evaluations per second over the run's "[SEP] finished" lines, weighted by
  // their seconds; 0 when there were none.
  double evals_per_second() const;
  int lines() const;

 private:
  mutable std::mutex mutex_;
  double evals_ = 0.0;    // sum of evals/s x seconds
  double seconds_ = 0.0;  // sum of seconds
  int lines_ = 0;
};

}  // namespace nest_bench
