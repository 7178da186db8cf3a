#pragma once
// The best few candidate placements, kept sorted by ascending evaluation, with
// a uniqueness distance so that the kept samples stay spread out.
//
// Two samples are near each other when |dx| < u, |dy| < u and their angles,
// each reduced with fmod by 2 pi (the remainder keeps the angle's sign), are
// less than 1 degree (0.017453292) apart.
//
// report():
//   1. A sample not strictly below upper_bound() is dropped (so Invalid never
//      enters and a full list admits only samples better than its worst).
//   2. If kept samples are near it, it must be strictly better than every one
//      of them, and then replaces them all; otherwise it is dropped.
//   3. Otherwise, when the list is full, its worst sample is removed.
//   4. It is inserted after every kept sample that is not worse (a stable
//      sort by evaluation).
// Storage is reserved for `capacity` samples once: reporting never allocates.
#include <cstddef>
#include <span>
#include <vector>

#include "eval/sample_eval.hpp"

namespace pelorin {

inline constexpr float one_degree_rad = 0.017453292f;
inline constexpr float two_pi_f = 6.2831855f;

bool samples_near(const colvane::DTransformation& a, const colvane::DTransformation& b, float uniqueness);

class BestSamples {
 public:
  BestSamples(std::size_t capacity, float uniqueness);

  void report(const Sample& sample);
  // The worst kept evaluation when the list is full, else Invalid.
  SampleEval upper_bound() const noexcept;

  std::span<const Sample> samples() const noexcept { return samples_; }
  const Sample* best() const noexcept { return samples_.empty() ? nullptr : &samples_.front(); }
  std::size_t size() const noexcept { return samples_.size(); }
  bool empty() const noexcept { return samples_.empty(); }
  std::size_t capacity() const noexcept { return capacity_; }
  float uniqueness() const noexcept { return uniqueness_; }

  // Empties the list and sets a new uniqueness distance; keeps the storage.
  void reset(float uniqueness) noexcept;
  // Copies the kept samples into `out` (cleared first; allocation-free once
  // `out` has reserved `capacity()`).
  void copy_into(std::vector<Sample>& out) const;

 private:
  std::size_t capacity_;
  float uniqueness_;
  std::vector<Sample> samples_;
};

}  // namespace pelorin
