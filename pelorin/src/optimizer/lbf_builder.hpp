#pragma once
// The left-bottom-fill construction: the optimizer's first feasible layout.
// Copies are placed one at a time at the collision-free position furthest to
// the left and then lowest that random sampling and coordinate descent find.
// A copy that finds no free position widens the strip by 1.2 and tries again,
// until the width passes twice the summed diameters of all copies
// ("strip-width is running away (>{:.3f}), item {} does not seem to fit into
// the strip").
//
// place_item:
//   - BestSamples of capacity `refined_samples`, uniqueness 0.05 x the
//     smaller side of the item's (unrotated) collision-outline box;
//   - a UniformSampler whose sample and limit boxes are the container's box;
//     `container_samples` samples (1000) when it is not empty;
//   - coarse descent from each kept sample: translation 0.25 -> 0.02 x side,
//     rotation 5 -> 1 degrees for freely rotating items; results reported;
//   - fine descent from the best: 0.01 -> 0.001 x side, 0.5 -> 0.05 degrees;
//   - Clear: the copy is placed there.
// Runs on one thread.
#include <cstddef>

#include "probs/spp/problem.hpp"
#include "sample/sample_config.hpp"
#include "util/rng.hpp"

namespace pelorin {

inline constexpr SampleConfig lbf_sample_config{1000, 0, 3};

class LbfBuilder {
 public:
  LbfBuilder(colvane::SPProblem& problem, Xoshiro256pp rng, SampleConfig config = lbf_sample_config);

  // Places one copy of the item (widening the strip as needed).
  colvane::PlacedItemKey place_item(std::size_t item_index);
  // Places every remaining copy, items ordered by hull area x diameter of
  // their collision outlines, largest first (stable), each item as many times
  // as its remaining demand.
  void construct();

  std::size_t n_evals() const noexcept { return n_evals_; }
  Xoshiro256pp& rng() noexcept { return rng_; }

 private:
  colvane::SPProblem& problem_;
  Xoshiro256pp rng_;
  SampleConfig config_;
  std::size_t n_evals_ = 0;
};

}  // namespace pelorin
