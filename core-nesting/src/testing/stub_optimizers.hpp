#pragma once
// Optimizers for tests of the nesting service: the left-bottom-fill
// construction alone (a quick, valid layout), and one that fails on chosen calls.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/broken_invariant.hpp"
#include "nest/nest_services.hpp"
#include "optimizer/lbf_builder.hpp"

namespace zeft::nesting::testing {

// The construction's layout, with the strip as wide as the construction left it.
inline colvane::SPSolution construct_only(std::shared_ptr<const colvane::StripInstance> instance,
                                          pelorin::Xoshiro256pp& rng, const PhaseLimits&,
                                          std::shared_ptr<const colvane::Clock> clock) {
  colvane::SPProblem problem = colvane::SPProblem::create(std::move(instance), std::move(clock));
  pelorin::LbfBuilder builder(problem, rng.child());
  builder.construct();
  return problem.save();
}

// Calls `fail(n)` (n counts calls from 1) before each solve; fail may throw.
struct CountingOptimizer {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<PhaseLimits> last_limits = std::make_shared<PhaseLimits>();
  std::shared_ptr<std::vector<PhaseLimits>> all_limits = std::make_shared<std::vector<PhaseLimits>>();
  // The strip width the n-th solve reports (none: as the construction left it).
  std::function<std::optional<float>(int)> width = [](int) { return std::nullopt; };
  std::function<void(int)> fail = [](int) {};

  Optimizer optimizer() const {
    return [calls = calls, last = last_limits, all = all_limits, fail = fail, width = width](
               std::shared_ptr<const colvane::StripInstance> instance, pelorin::Xoshiro256pp& rng,
               const PhaseLimits& limits, std::shared_ptr<const colvane::Clock> clock) {
      const int n = ++*calls;
      *last = limits;
      all->push_back(limits);
      fail(n);
      colvane::SPSolution solution = construct_only(std::move(instance), rng, limits, std::move(clock));
      if (auto w = width(n)) solution.strip.width = *w;
      return solution;
    };
  }
};

// Fixed entropy (all zero unless given), counting its reads.
struct CountingEntropy {
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  Entropy entropy() const {
    return [reads = reads]() {
      ++*reads;
      return std::array<std::uint8_t, 32>{};
    };
  }
};

}  // namespace zeft::nesting::testing
