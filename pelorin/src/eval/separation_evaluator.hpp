#pragma once
// The overlap separator's evaluator for one moving copy. It scores a
// candidate by the weighted overlap measures of everything it collides with
// and gives up as soon as that exceeds the bound (the best candidate kept so
// far), so most rejected candidates cost a few pole queries.
//
// evaluate(candidate, bound):
//   1. the bound is 0 for a Clear bound, the loss for a Collision bound, +inf
//      for Invalid; the collector is cleared in place;
//   2. the item's outline is transformed into the preallocated buffer;
//   3. when the outline's box leaves the tree's root square, the exterior is
//      collected first (nothing in the tree covers that area);
//   4. poles (all of them) are queried from the root until their squared
//      radii add up to more than area / (2 pi);
//   5. edges are queried from the containing node in bit-reversed order;
//   6. the containing node's remaining Partial records get the containment
//      test;
//   after every query the weighted loss is brought up to date with the newly
//   collected hazards and compared with the bound. A hazard's share is
//   begun as soon as a query meets it (for a placed copy, the first pole row
//   of its overlap measure), so a query ends once the loss is known to be
//   above the bound; the rest of the rows follow the query, a row of each
//   new neighbour in turn, so a later deep one is found before the sums of
//   the first are finished (see LossTally).
//   Result: Invalid above the bound, else Collision with the weighted loss,
//   or Clear 0 when nothing was collected.
//
// Evaluation allocates nothing once the collector has grown to the engine's
// slot count.
#include <cstddef>
#include <cstdint>

#include "collision_detection/cd_engine.hpp"
#include "eval/sample_eval.hpp"
#include "eval/separation_collector.hpp"
#include "quantify/collision_tracker.hpp"
#include "quantify/overlap_proxy.hpp"

namespace pelorin {

// The c-th index of the bit-reversed visit of n items: c reversed over the
// bit width of n (values >= n are to be skipped by the caller).
inline std::size_t bit_reversed(std::size_t c, unsigned bits) noexcept {
  std::size_t r = 0;
  for (unsigned b = 0; b < bits; ++b) {
    r = (r << 1) | (c & 1u);
    c >>= 1;
  }
  return r;
}
unsigned bit_width_of(std::size_t n) noexcept;

class SeparationEvaluator {
 public:
  // `buffer` must be a copy of `item_shape` (with its surrogate); it is
  // rewritten by every evaluation. Everything referenced must outlive the
  // evaluator.
  SeparationEvaluator(const colvane::CDEngine& cde, const CollisionTracker& tracker,
                      const colvane::SimplePolygon& item_shape, colvane::SimplePolygon& buffer,
                      colvane::PlacedItemKey moving, colvane::HazardKey moving_hazard, SeparationCollector& collector);

  SampleEval evaluate(const colvane::DTransformation& d, const SampleEval& bound);

  std::size_t n_evals() const noexcept { return n_evals_; }

 private:
  // The collector the queries fill: each hazard met is scored at once, and
  // a query ends as soon as the loss is known to be above the bound.
  struct Scoring {
    SeparationEvaluator* ev;
    bool contains(colvane::HazardKey k) const noexcept { return ev->collector_->contains(k); }
    void insert(colvane::HazardKey k, const colvane::HazardEntity& e) {
      ev->collector_->insert(k, e);
      ev->score(k, e);
    }
    bool done() const noexcept { return ev->tally_.above(); }
  };
  void score(colvane::HazardKey key, const colvane::HazardEntity& entity);

  const colvane::CDEngine* cde_;
  const CollisionTracker* tracker_;
  const colvane::SimplePolygon* shape_;
  colvane::SimplePolygon* buffer_;
  colvane::PlacedItemKey moving_;
  const colvane::SimplePolygon* container_shape_;
  SeparationCollector* collector_;
  LossTally tally_;
  std::size_t n_evals_ = 0;
};

}  // namespace pelorin
