#pragma once
// Evaluation of one candidate placement of one item for the left-bottom-fill
// construction: the cheap surrogate test first, then the exact test on a
// preallocated transformed copy of the outline. A free placement is Clear with
//   10 * (x max + pole x) + (y max + pole y)
// of the transformed outline, so position along the strip weighs ten times
// more than position across it; a colliding one is Invalid.
//
// Evaluation allocates nothing: the transformed copy is made once.
#include <cstddef>

#include "collision_detection/cd_engine.hpp"
#include "eval/sample_eval.hpp"
#include "geometry/simple_polygon.hpp"

namespace pelorin {

class LbfEvaluator {
 public:
  // The engine and the item's collision outline must outlive the evaluator.
  LbfEvaluator(const colvane::CDEngine& cde, const colvane::SimplePolygon& item_shape);

  // The bound is not used: this evaluator never scores a collision.
  SampleEval evaluate(const colvane::DTransformation& d, const SampleEval& bound = SampleEval::invalid());

  std::size_t n_evals() const noexcept { return n_evals_; }

 private:
  const colvane::CDEngine* cde_;
  const colvane::SimplePolygon* shape_;
  colvane::SimplePolygon buffer_;
  std::size_t n_evals_ = 0;
};

}  // namespace pelorin
