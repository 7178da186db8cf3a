#pragma once
// Smooth, always positive measures of how badly outlines overlap. The
// collision tracker stores them per overlapping pair and per copy leaving the
// container; the separation evaluator scores candidates with them.
//
// Both are computed in single precision in exactly the order written here;
// the separator's results depend on it, so keep the order of operations.
//
// pair_overlap_proxy(S, T), both with surrogates:
//   eps = 0.01 * max(diam S, diam T)
//   for every pole p of S and q of T (all poles):
//     d = (r_p + r_q) - |c_p - c_q|;  s += min(r_p, r_q) * phi(d)
//     phi(d) = d when d >= eps, else eps^2 / (2 eps - d)   (continuous, > 0)
//   D = eps^2 + 3.1415927 * s
//   measure = sqrt(D) * sqrt(sqrt(hull A_S) * sqrt(hull A_T))
//
// container_overlap_proxy(S, container):
//   B = S's box, C = the container outline's box, a = area of B
//   when B and C overlap with positive extent on both axes:
//     L = 0.0001 * a + (a - area of B ∩ C)
//   else L = |centre B - centre C| + a
//   measure = 2 * sqrt(L) * sqrt(sqrt(hull A_S) * sqrt(hull A_S))
//
// A shape without surrogate: "surrogate not generated". Neither allocates.
#include <cstddef>

#include "geometry/simple_polygon.hpp"

namespace pelorin {

float pair_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& t);
float container_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& container);

// base + pair_overlap_proxy(S, T) * weight, bit for bit, when that is at most
// `bound`; otherwise some value above `bound` (the pole pairs are no longer
// summed once a partial sum shows the total goes over it). For callers that
// drop the value of a total above their bound.
float add_pair_overlap_proxy(float base, float weight, float bound, const colvane::SimplePolygon& s,
                             const colvane::SimplePolygon& t);

// The most targets a LossTally holds pending at once, and the most poles a
// target may have to be taken a row at a time.
inline constexpr std::size_t max_pair_targets = 8;
inline constexpr std::size_t max_row_poles = 128;

// The weighted loss of one candidate S against the hazards it meets, one
// after another: the share of each (its measure times its weight) added in
// the order they were met, from 0, bit for bit as add_pair_overlap_proxy and
// the container's share added one after the other whenever the total is at
// most the bound; otherwise some value above the bound.
//
// A pair's first pole row (S's largest pole against all of T) is summed as
// soon as the pair is added, so a deep overlap shows while the query that
// met it is still running; settle() adds the remaining rows, a row of every
// pending pair in turn. Every term is positive and every operation from a
// sum to the total is correctly rounded and non-decreasing, so a total of
// partial sums is never above the total of the full ones: once it is above
// the bound, the full one is too. Up to max_pair_targets targets are pending
// at once (more settle the first ones). Pairs that cannot be taken in rows
// (a weight below 0, more poles than a row holds, no finite bound) are summed
// whole when added. Nothing allocates.
class LossTally {
 public:
  void start(float bound, const colvane::SimplePolygon& s) noexcept;
  // True once the total is known to be above the bound.
  bool above() const noexcept { return above_; }
  // Adds a share worked out by the caller (the container's).
  void add_share(float share);
  void add_pair(const colvane::SimplePolygon& t, float weight);
  // Sums what is pending; answers above().
  bool settle();
  // The total once settled (above the bound when above()).
  float total() const noexcept { return total_; }

  // Per pending target; public for the row functions only.
  struct Pending {
    float eps[max_pair_targets];
    float two_eps[max_pair_targets];
    std::size_t nt[max_pair_targets];
    std::size_t padded[max_pair_targets];
    // Read four at a time; lanes past the pending targets are never added.
    // A fixed share is `fixed`, with the pair's values 0.
    alignas(16) float eps2[max_pair_targets] = {};
    alignas(16) float hull_scale[max_pair_targets] = {};
    alignas(16) float weight[max_pair_targets] = {};
    alignas(16) float sum[max_pair_targets] = {};
    alignas(16) float fixed[max_pair_targets] = {};
    bool is_fixed[max_pair_targets];
    alignas(32) float qx[max_pair_targets][max_row_poles];
    alignas(32) float qy[max_pair_targets][max_row_poles];
    alignas(32) float qr[max_pair_targets][max_row_poles];
  };

 private:
  // Above once the pending targets' partial total is.
  void check_pending();

  const colvane::SimplePolygon* s_ = nullptr;
  float bound_ = 0.0f;
  float total_ = 0.0f;          // base of the pending targets
  float pending_total_ = 0.0f;  // total_ with their shares so far
  bool above_ = false;
  bool rows_ = false;   // pairs may be taken in rows
  std::size_t n_ = 0;   // pending targets
  Pending p_;
};

}  // namespace pelorin
