/*
 * Maintains a small list of samples in ascending order of evaluation, so the worst is at the back
 * and upper_bound() need not search. A report passes the bound check, then the nearness check, and
 * only then changes the list. Removal and insertion both preserve the order that the next report
 * relies on.
 */
#include "sample/best_samples.hpp"

#include <cmath>

namespace pelorin {

// The negated comparisons make a NaN difference count as not near.
bool samples_near(const colvane::DTransformation& a, const colvane::DTransformation& b, float uniqueness) {
  if (!(std::fabs(a.tx - b.tx) < uniqueness)) return false;
  if (!(std::fabs(a.ty - b.ty) < uniqueness)) return false;
  const float ra = std::fmod(a.rotation, two_pi_f);
  const float rb = std::fmod(b.rotation, two_pi_f);
  return std::fabs(ra - rb) < one_degree_rad;
}

BestSamples::BestSamples(std::size_t capacity, float uniqueness) : capacity_(capacity), uniqueness_(uniqueness) {
  samples_.reserve(capacity);
}

SampleEval BestSamples::upper_bound() const noexcept {
  if (capacity_ > 0 && samples_.size() >= capacity_) return samples_.back().eval;
  return SampleEval::invalid();
}

void BestSamples::report(const Sample& sample) {
  if (capacity_ == 0) return;
  if (!strictly_better(sample.eval, upper_bound())) return;

  // This pass only reads, so a rejected sample leaves the list untouched.
  bool any_near = false;
  for (const Sample& kept : samples_) {
    if (!samples_near(kept.d_transf, sample.d_transf, uniqueness_)) continue;
    any_near = true;
    if (!strictly_better(sample.eval, kept.eval)) return;
  }
  // Compacting in place keeps the survivors sorted and frees at least one slot, so even a full
  // list needs no pop_back() here.
  if (any_near) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < samples_.size(); ++r) {
      if (!samples_near(samples_[r].d_transf, sample.d_transf, uniqueness_)) samples_[w++] = samples_[r];
    }
    samples_.resize(w);
  } else if (samples_.size() >= capacity_) {
    samples_.pop_back();
  }

  // Insert after every kept sample that is not worse.
  std::size_t pos = samples_.size();
  while (pos > 0 && strictly_better(sample.eval, samples_[pos - 1].eval)) --pos;
  // The size is below capacity_ by now, so the insertion fits the reserved storage.
  samples_.insert(samples_.begin() + static_cast<std::ptrdiff_t>(pos), sample);
}

void BestSamples::reset(float uniqueness) noexcept {
  samples_.clear();
  uniqueness_ = uniqueness;
}

void BestSamples::copy_into(std::vector<Sample>& out) const { out.assign(samples_.begin(), samples_.end()); }

}  // namespace pelorin
