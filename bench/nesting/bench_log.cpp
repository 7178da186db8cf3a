/*
 * Reads the separator's finishing figures out of the engine's log lines as they pass and offers
 * the lines to the base sink. Totals build up under one mutex from one reset to the next, so a
 * caller resets before a run and reads the rate after it.
 */
#include "bench_log.hpp"

#include <cstdlib>
#include <string>

#include "lib/log.hpp"

namespace nest_bench {

namespace {

constexpr std::string_view separator_target = "pelorin::optimizer::separator";

// The number after `key` in the line, or none.
bool number_after(std::string_view line, std::string_view key, double& out) {
  const auto at = line.find(key);
  if (at == std::string_view::npos) return false;
  const std::string rest(line.substr(at + key.size()));
  char* end = nullptr;
  out = std::strtod(rest.c_str(), &end);
  return end != rest.c_str();
}

}  // namespace

bool SeparatorRateSink::enabled(std::string_view target, colvane::log::Level level) const {
  if (target == separator_target && level == colvane::log::Level::Info) return true;
  return AppLogSink::enabled(target, level);
}

void SeparatorRateSink::write(std::string_view target, colvane::log::Level level, std::string_view message) {
  if (target == separator_target && level == colvane::log::Level::Info) {
    // "[SEP] finished, evals/s: {} K, evals/move: {}, ..., total {:.3f}s"
    double k = 0.0, secs = 0.0;
    // A line counts only when both numbers parse, so the three totals stay in step.
    if (message.starts_with("[SEP] finished") && number_after(message, "evals/s: ", k) &&
        number_after(message, "total ", secs)) {
      std::lock_guard lock(mutex_);
      // The line gives thousands: 50 K over 2 s adds 100000 evaluations.
      evals_ += k * 1000.0 * secs;
      seconds_ += secs;
      ++lines_;
    }
    // enabled() admits these Info lines whatever the application's level, so that level is applied
    // here instead.
    if (!zeft::log::target(target)->should_log(spdlog::level::info)) return;
  }
  AppLogSink::write(target, level, message);
}

void SeparatorRateSink::reset() {
  std::lock_guard lock(mutex_);
  evals_ = seconds_ = 0.0;
  lines_ = 0;
}

double SeparatorRateSink::evals_per_second() const {
  std::lock_guard lock(mutex_);
  return seconds_ > 0.0 ? evals_ / seconds_ : 0.0;
}

int SeparatorRateSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace nest_bench
