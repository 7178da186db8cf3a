/*
 * Rejects a candidate on its surrogate before transforming the outline, so buffer_ is rewritten
 * only for candidates that pass the first test.
 */
#include "eval/lbf_evaluator.hpp"

#include "geometry/broken_invariant.hpp"

namespace pelorin {

LbfEvaluator::LbfEvaluator(const colvane::CDEngine& cde, const colvane::SimplePolygon& item_shape)
    : cde_(&cde), shape_(&item_shape), buffer_(item_shape) {}

SampleEval LbfEvaluator::evaluate(const colvane::DTransformation& d, const SampleEval&) {
  ++n_evals_;
  const colvane::Transformation t = colvane::transformation_from_d(d);
  if (!shape_->surrogate) throw colvane::BrokenInvariant("surrogate not generated");
  if (cde_->detect_surrogate_collision(*shape_->surrogate, t)) return SampleEval::invalid();
  colvane::transform_shape_into(buffer_, *shape_, t);
  if (cde_->detect_poly_collision(buffer_)) return SampleEval::invalid();
  // A unit square at (2, 1) with its pole at the centre gets 10 × (2.5 + 2) + (1.5 + 1) = 47.5.
  const float value = 10.0f * (buffer_.bbox.x_max + buffer_.pole.center.x) + (buffer_.bbox.y_max + buffer_.pole.center.y);
  return SampleEval::clear(value);
}

}  // namespace pelorin
