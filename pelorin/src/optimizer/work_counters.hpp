#pragma once
// Process-wide counts of the optimizer's work, for the benchmark's rates:
// placement evaluations of every phase (the construction's placements and
// every separation of both optimizing phases, feasible ones too) and
// separator iterations. Added once per placement or iteration on the calling
// thread; reading them never changes a run.
#include <atomic>
#include <cstdint>

namespace pelorin {

struct WorkCounts {
  std::uint64_t evaluations = 0;
  std::uint64_t iterations = 0;
};

class WorkCounters {
 public:
  void add(std::uint64_t evaluations) noexcept {
    evaluations_.fetch_add(evaluations, std::memory_order_relaxed);
    iterations_.fetch_add(1, std::memory_order_relaxed);
  }
  // Evaluations outside the separator (the construction's placements).
  void add_evaluations(std::uint64_t evaluations) noexcept {
    evaluations_.fetch_add(evaluations, std::memory_order_relaxed);
  }
  WorkCounts read() const noexcept {
    return WorkCounts{evaluations_.load(std::memory_order_relaxed), iterations_.load(std::memory_order_relaxed)};
  }

 private:
  std::atomic<std::uint64_t> evaluations_{0};
  std::atomic<std::uint64_t> iterations_{0};
};

inline WorkCounters& work_counters() noexcept {
  static WorkCounters counters;
  return counters;
}

}  // namespace pelorin
