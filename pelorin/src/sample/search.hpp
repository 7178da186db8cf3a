#pragma once
// The placement search of one copy for the overlap separator's workers.
//
//   1. the copy's current placement, evaluated with bound Invalid;
//   2. `focused_samples` samples with the reference point in the copy's
//      current box (limit: the container's box);
//   3. `container_samples` samples over the container's box;
//      (an empty sampler skips its stage; every sample is evaluated with the
//      list's upper bound and reported)
//   4. a coarse descent from each kept sample (0.25 -> 0.02 x the smaller side
//      of the item's unrotated box; 5 -> 1 degrees for freely rotating
//      items), each result reported;
//   5. a fine descent from the best (0.01 -> 0.001 x side; 0.5 -> 0.05 degrees),
//      whose result is the answer.
//
// A PlacementSearch keeps its scratch (one transformed outline per item, the
// collector, the sample list, the sampler) for the life of its owner, so a
// search allocates nothing once warm.
#include <cstddef>
#include <vector>

#include "eval/sample_eval.hpp"
#include "eval/separation_collector.hpp"
#include "probs/spp/problem.hpp"
#include "quantify/collision_tracker.hpp"
#include "sample/best_samples.hpp"
#include "sample/sample_config.hpp"
#include "sample/uniform_sampler.hpp"
#include "util/rng.hpp"

namespace pelorin {

class PlacementSearch {
 public:
  PlacementSearch(const std::vector<colvane::Item>& items, const SampleConfig& config);

  // The best placement found for the copy; adds its evaluations to n_evals().
  Sample search_placement(const colvane::SPProblem& problem, const CollisionTracker& tracker,
                          colvane::PlacedItemKey key, Xoshiro256pp& rng);

  std::size_t n_evals() const noexcept { return n_evals_; }
  const SampleConfig& config() const noexcept { return config_; }

 private:
  SampleConfig config_;
  std::vector<colvane::SimplePolygon> buffers_;  // per item id
  SeparationCollector collector_;
  BestSamples best_;
  std::vector<Sample> kept_;
  UniformSampler sampler_;
  std::size_t n_evals_ = 0;
};

}  // namespace pelorin
