/*
 * Looks for a better placement of one copy by scoring random and refined candidates and passing
 * them through best_, whose upper bound feeds the next sample's evaluation. The problem is only
 * read, so applying the result is left to the caller. All stages draw from one generator and share
 * the scratch members, so their order affects the outcome for a seed, and one object cannot serve
 * two threads at once.
 */
#include "sample/search.hpp"

#include <algorithm>

#include "eval/separation_evaluator.hpp"
#include "geometry/broken_invariant.hpp"
#include "util/instance_item.hpp"
#include "sample/coord_descent.hpp"

namespace pelorin {

PlacementSearch::PlacementSearch(const std::vector<colvane::Item>& items, const SampleConfig& config)
    : config_(config), best_(config.refined_samples, 0.0f) {
  buffers_.reserve(items.size());
  // The position in items serves as the item id when a search picks its buffer, so the list must
  // be in id order.
  for (const colvane::Item& item : items) buffers_.push_back(*item.shape);
  kept_.reserve(config.refined_samples);
}

Sample PlacementSearch::search_placement(const colvane::SPProblem& problem, const CollisionTracker& tracker,
                                         colvane::PlacedItemKey key, Xoshiro256pp& rng) {
  const colvane::PlacedItem& copy = problem.layout.placed_items.at(key);
  const colvane::Item& item = instance_item(problem, copy.item_id);
  const colvane::CDEngine& cde = problem.layout.cde;
  const std::optional<colvane::HazardKey> hk = cde.hazard_index_of(key);
  if (!hk) throw colvane::BrokenInvariant("placed item should be registered in the CDE");

  const colvane::SimplePolygon& shape = *item.shape;
  // Measured on the unrotated shape: a 3 x 2 rectangle gives 2, hence coarse steps from 0.5 to
  // 0.04, whatever its current rotation.
  const float side = std::min(shape.bbox.width(), shape.bbox.height());
  // Items with a fixed angle list keep the sampled angle, since turning in small steps would leave
  // the list.
  const bool search_rotation = item.allowed_rotations.kind == colvane::AllowedRotations::Kind::AnyAngle;
  const std::span<const float> rotations = sampler_rotations(item.allowed_rotations);
  const colvane::Rect& container_box = problem.layout.container.outer_cd->bbox;

  SeparationEvaluator evaluator(cde, tracker, shape, buffers_[copy.item_id], key, *hk, collector_);
  best_.reset(0.05f * side);

  // Reported first so that a candidate exists even when both samplers are empty.
  best_.report(Sample{copy.d_transf, evaluator.evaluate(copy.d_transf, SampleEval::invalid())});

  sampler_.rebuild(shape, rotations, copy.shape->bbox, container_box);
  if (!sampler_.empty()) {
    for (std::size_t i = 0; i < config_.focused_samples; ++i) {
      const colvane::DTransformation d = sampler_.sample(rng);
      best_.report(Sample{d, evaluator.evaluate(d, best_.upper_bound())});
    }
  }
  sampler_.rebuild(shape, rotations, container_box, container_box);
  if (!sampler_.empty()) {
    for (std::size_t i = 0; i < config_.container_samples; ++i) {
      const colvane::DTransformation d = sampler_.sample(rng);
      best_.report(Sample{d, evaluator.evaluate(d, best_.upper_bound())});
    }
  }

  const DescentSteps coarse{0.25f * side, 0.02f * side, 0.08726646f, 0.017453292f};
  // The loop reports into best_, so it walks a copy rather than the changing list.
  best_.copy_into(kept_);
  for (const Sample& s : kept_) best_.report(CoordinateDescent::run(s, evaluator, coarse, search_rotation, rng));

  const Sample* top = best_.best();
  if (top == nullptr) throw colvane::BrokenInvariant("search_placement should always return a sample");
  const DescentSteps fine{0.01f * side, 0.001f * side, 0.008726646f, 0.0008726646f};
  const Sample result = CoordinateDescent::run(*top, evaluator, fine, search_rotation, rng);
  n_evals_ += evaluator.n_evals();
  return result;
}

}  // namespace pelorin
