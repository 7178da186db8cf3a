/*
 * Runs a packing job as three stages that pass one problem along by move. A layout is constructed
 * and its strip tightened, the explorer takes that problem over, and both its best solution and
 * the state it stopped in go to the compressor, whose result is returned. The three child
 * generators are drawn from the caller's before any stage runs, so the amount of randomness one
 * stage uses cannot shift the next.
 */
#include "optimizer/optimizer.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "geometry/broken_invariant.hpp"
#include "optimizer/compress.hpp"
#include "optimizer/explore.hpp"
#include "optimizer/lbf_builder.hpp"
#include "optimizer/separator.hpp"
#include "optimizer/terminator.hpp"

namespace pelorin {

colvane::SPProblem construct_layout(std::shared_ptr<const colvane::StripInstance> instance, Xoshiro256pp rng,
                                    std::shared_ptr<const colvane::Clock> clock) {
  colvane::SPProblem problem = colvane::SPProblem::create(std::move(instance), std::move(clock));
  LbfBuilder builder(problem, rng, lbf_sample_config);
  builder.construct();

  float right = -std::numeric_limits<float>::infinity();
  problem.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem& p) {
    if (!problem.layout.cde.hazard_index_of(k)) {
      throw colvane::BrokenInvariant("all placed items should be registered in the CDE");
    }
    right = std::max(right, p.shape->bbox.x_max);
  });
  // The factor leaves a sliver past the rightmost copy: a right edge at 10 gives a strip about
  // 10.0001 wide.
  problem.change_strip_width(1.00001f * right);
  return problem;
}

colvane::SPSolution optimize(std::shared_ptr<const colvane::StripInstance> instance, Xoshiro256pp& rng,
                             const ExplorationConfig& exploration, const CompressionConfig& compression,
                             const OptimizeOptions& options) {
  const Xoshiro256pp construction_rng = rng.child();
  const Xoshiro256pp exploration_rng = rng.child();
  const Xoshiro256pp compression_rng = rng.child();

  std::shared_ptr<const colvane::Clock> clock = options.clock;
  std::chrono::nanoseconds explore_limit = exploration.time_limit;
  std::chrono::nanoseconds compress_limit = compression.time_limit;
  // This has to precede the construction, because the problem keeps the clock it is created with.
  // A budget of 200 iterations becomes a limit of 200 ticks.
  if (options.work_budget) {
    clock = std::make_shared<const WorkClock>();
    explore_limit = WorkClock::tick * static_cast<std::int64_t>(options.work_budget->exploration_iterations);
    compress_limit = WorkClock::tick * static_cast<std::int64_t>(options.work_budget->compression_iterations);
  }

  colvane::SPProblem problem = construct_layout(std::move(instance), construction_rng, clock);

  std::optional<colvane::SPSolution> best;
  std::optional<colvane::SPProblem> left_behind;
  {
    const Terminator explore_until(clock, explore_limit);
    OverlapSeparator explorer(std::move(problem), exploration_rng, exploration.separation, options.pool_threads);
    best = exploration_phase(explorer, exploration, explore_until).best;
    // Copied out because the explorer dies with this block. It holds the last layout tried, which
    // need not be the best one, so best travels separately.
    left_behind.emplace(explorer.problem());
  }  // the exploration workers and threads end here

  const Terminator compress_until(clock, compress_limit);
  OverlapSeparator compressor(std::move(*left_behind), compression_rng, compression.separation, options.pool_threads);
  return compression_phase(compressor, compression, std::move(*best), compress_until);
}

}  // namespace pelorin
