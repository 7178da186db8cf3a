/*
 * Orders two evaluations by kind first, and by number only when the kinds match and are not
 * Invalid.
 */
#include "eval/sample_eval.hpp"

#include <cmath>

#include "geometry/broken_invariant.hpp"
#include "geometry/primitives.hpp"

namespace pelorin {

EvalOrdering compare(const SampleEval& a, const SampleEval& b) {
  // Relies on Clear, Collision and Invalid being declared in that order. Returning here also means
  // a NaN does not matter between different kinds.
  if (a.kind != b.kind) return a.kind < b.kind ? EvalOrdering::Less : EvalOrdering::Greater;
  if (a.kind == SampleEval::Kind::Invalid) return EvalOrdering::Equal;
  if (std::isnan(a.value) || std::isnan(b.value)) {
    colvane::broken_invariant("cannot compare sample evaluations {} and {}", a.value, b.value);
  }
  if (colvane::approx_eq(colvane::geometry_ulps, a.value, b.value, colvane::geometry_epsilon)) {
    return EvalOrdering::Equal;
  }
  return a.value < b.value ? EvalOrdering::Less : EvalOrdering::Greater;
}

}  // namespace pelorin
