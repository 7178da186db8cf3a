/*
 * Builds a first layout by placing copies one by one, biggest first, each at the best spot found
 * by sampling and two rounds of descent. When the search ends without a clear spot, the strip is
 * widened and the search runs again on the same problem, so widening for one copy benefits those
 * after it. The random generator and the evaluation count carry over between searches.
 */
#include "optimizer/lbf_builder.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "eval/lbf_evaluator.hpp"
#include "geometry/broken_invariant.hpp"
#include "optimizer/work_counters.hpp"
#include "util/instance_item.hpp"
#include "sample/best_samples.hpp"
#include "sample/coord_descent.hpp"
#include "sample/uniform_sampler.hpp"

namespace pelorin {

namespace {

std::optional<Sample> search_left_bottom(const colvane::SPProblem& problem, const colvane::Item& item,
                                         const SampleConfig& config, Xoshiro256pp& rng, std::size_t& n_evals) {
  const colvane::SimplePolygon& shape = *item.shape;
  const float side = std::min(shape.bbox.width(), shape.bbox.height());
  const bool search_rotation = item.allowed_rotations.kind == colvane::AllowedRotations::Kind::AnyAngle;
  // Read anew on each search, so a retry after widening samples the wider container.
  const colvane::Rect& box = problem.layout.container.outer_cd->bbox;

  BestSamples best(config.refined_samples, 0.05f * side);
  LbfEvaluator evaluator(problem.layout.cde, shape);

  const UniformSampler sampler(shape, sampler_rotations(item.allowed_rotations), box, box);
  if (!sampler.empty()) {
    for (std::size_t i = 0; i < config.container_samples; ++i) {
      const colvane::DTransformation d = sampler.sample(rng);
      best.report(Sample{d, evaluator.evaluate(d)});
    }
  }

  const DescentSteps coarse{0.25f * side, 0.02f * side, 0.08726646f, 0.017453292f};
  // The kept samples are copied out first because reporting descent results changes best while the
  // loop runs.
  std::vector<Sample> kept;
  best.copy_into(kept);
  for (const Sample& s : kept) best.report(CoordinateDescent::run(s, evaluator, coarse, search_rotation, rng));

  std::optional<Sample> result;
  // With no sample to refine, the result stays empty and the caller widens the strip.
  if (const Sample* top = best.best()) {
    const DescentSteps fine{0.01f * side, 0.001f * side, 0.008726646f, 0.0008726646f};
    result = CoordinateDescent::run(*top, evaluator, fine, search_rotation, rng);
  }
  n_evals += evaluator.n_evals();
  work_counters().add_evaluations(evaluator.n_evals());
  return result;
}

}  // namespace

LbfBuilder::LbfBuilder(colvane::SPProblem& problem, Xoshiro256pp rng, SampleConfig config)
    : problem_(problem), rng_(rng), config_(config) {}

colvane::PlacedItemKey LbfBuilder::place_item(std::size_t item_index) {
  const colvane::Item& item = instance_item(problem_, item_index);
  if (problem_.remaining_demand[item_index] == 0) {
    colvane::broken_invariant("no copy of item {} is left to place", item_index);
  }
  while (true) {
    const std::optional<Sample> s = search_left_bottom(problem_, item, config_, rng_, n_evals_);
    // A sample may come back and still collide, so its evaluation is checked before placing.
    if (s && s->eval.is_clear()) return problem_.place_item(item_index, s->d_transf);

    const float new_width = 1.2f * problem_.strip.width;
    problem_.change_strip_width(new_width);
    float summed = 0.0f;
    for (const colvane::Item& it : problem_.instance->items) {
      summed += static_cast<float>(it.demand) * it.shape->diameter;
    }
    const float bound = 2.0f * summed;
    // With summed diameters of 10 the bound is 20: a width of 15 grows to 18 and is retried, then
    // to 21.6 and throws. The strip has already been widened by then.
    if (!(bound > new_width)) {
      colvane::broken_invariant("strip-width is running away (>{:.3f}), item {} does not seem to fit into the strip",
                                new_width, item_index);
    }
  }
}

void LbfBuilder::construct() {
  const auto& items = problem_.instance->items;
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto size_of = [&](std::size_t i) {
    const colvane::SimplePolygon& s = *items[i].shape;
    if (!s.surrogate) throw colvane::BrokenInvariant("surrogate not generated");
    return s.surrogate->hull_area * s.diameter;
  };
  // Items of equal size keep their instance order, which keeps the placing order repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size_of(a) > size_of(b); });
  for (const std::size_t i : order) {
    // Read once before the loop, since placing copies uses up the remaining demand.
    const std::uint64_t copies = problem_.remaining_demand[i];
    for (std::uint64_t c = 0; c < copies; ++c) place_item(i);
  }
}

}  // namespace pelorin
