/*
 * Builds the services of a production run; the optimizer is a callable that holds no state and
 * assembles its configuration anew for each solve.
 */
#include "nest/default_services.hpp"

#include "optimizer/optimizer.hpp"
#include "optimizer/optimizer_config.hpp"

namespace zeft::nesting {

Optimizer pelorin_optimizer() {
  return [](std::shared_ptr<const colvane::StripInstance> instance, pelorin::Xoshiro256pp& rng,
            const PhaseLimits& limits, std::shared_ptr<const colvane::Clock> clock) {
    // A copy, so the shared default, which prepare_run also reads, stays unchanged.
    pelorin::OptimizerConfig config = pelorin::default_optimizer_config;
    config.exploration.time_limit = limits.exploration;
    config.compression.time_limit = limits.compression;
    config.item_gap.reset();
    pelorin::OptimizeOptions options;
    options.clock = std::move(clock);
    return pelorin::optimize(std::move(instance), rng, config.exploration, config.compression, options);
  };
}

NestServices default_nest_services() {
  // preparation_clock is not listed, so it keeps its member default, the steady clock.
  return NestServices{colvane::steady_clock(), system_entropy, pelorin_optimizer()};
}

}  // namespace zeft::nesting
