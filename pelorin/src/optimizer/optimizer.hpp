#pragma once
// The strip-packing optimizer: a left-bottom-fill construction, then
// exploration (shrink while the separator reaches feasibility, restart from
// disrupted failures), then compression (ever smaller cuts at random places).
//
// Every sub-component gets a child of the run's generator, in this order:
// the construction, the exploration separator, the compression separator.
// Every deadline and the compression ratio read the given clock, only on the
// calling thread; with a seed and a fake clock a run repeats itself bit for
// bit at any number of pool threads. Failures are BrokenInvariants.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "entities/clock.hpp"
#include "optimizer/optimizer_config.hpp"
#include "probs/spp/problem.hpp"
#include "util/rng.hpp"

namespace pelorin {

// A run bounded by work instead of time (for tests and the benchmark): each
// phase ends after about this many separator iterations (checked where its
// deadline is), whatever the phase's time limit. The clock option is then
// replaced by a WorkClock shared by both phases.
struct WorkBudget {
  std::uint64_t exploration_iterations = 0;
  std::uint64_t compression_iterations = 0;
};

struct OptimizeOptions {
  std::shared_ptr<const colvane::Clock> clock = colvane::steady_clock();
  // Threads of each separator's pool (default: its worker count, at most the
  // cores the process may run on). Changes only the schedule, never the
  // result.
  std::optional<std::size_t> pool_threads;
  std::optional<WorkBudget> work_budget;
};

colvane::SPSolution optimize(std::shared_ptr<const colvane::StripInstance> instance, Xoshiro256pp& rng,
                             const ExplorationConfig& exploration, const CompressionConfig& compression,
                             const OptimizeOptions& options = {});

// The constructive part alone: the LBF layout with the strip fixed to
// 1.00001 x the largest right edge of the placed copies.
colvane::SPProblem construct_layout(std::shared_ptr<const colvane::StripInstance> instance, Xoshiro256pp rng,
                                    std::shared_ptr<const colvane::Clock> clock);

}  // namespace pelorin
