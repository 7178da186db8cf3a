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

}  // namespace pelorin
