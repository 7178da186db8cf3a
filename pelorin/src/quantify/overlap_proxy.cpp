#include "quantify/overlap_proxy.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELORIN_AVX_ROWS 1
#endif

#include "geometry/broken_invariant.hpp"

namespace pelorin {

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void no_surrogate() { throw colvane::BrokenInvariant("surrogate not generated"); }

inline const colvane::SPSurrogate& surrogate_of(const colvane::SimplePolygon& shape) {
  if (!shape.surrogate) [[unlikely]] no_surrogate();
  return *shape.surrogate;
}

}  // namespace

namespace {

// The pole-pair sum of pair_overlap_proxy. The terms of one row (one pole p
// against every pole q) are independent and are computed several at a time
// (four with SSE2, eight with AVX where the processor has it; their square
// root and division are correctly rounded like the scalar ones, the
// comparisons are the same predicates and nothing is fused, so every term has
// the same bits on every path); the terms are then added to the sum one by
// one in pole order, which keeps the order of the additions.
//
// T's poles are copied into three arrays padded to a multiple of eight with
// copies of the last pole, so the rows need no remainder loop; the terms of
// the padding are computed and never added.
constexpr std::size_t lanes = 8;

// Terms min(r_p, r_q) * phi(d) of pole p against m poles q given as arrays.
inline void row_terms(const colvane::Circle& p, const float* qx, const float* qy, const float* qr, std::size_t m,
                      float eps, float eps2, float two_eps, float* term) {
  std::size_t j = 0;
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(p.center.x);
  const __m128 py = _mm_set1_ps(p.center.y);
  const __m128 pr = _mm_set1_ps(p.radius);
  const __m128 veps = _mm_set1_ps(eps);
  const __m128 veps2 = _mm_set1_ps(eps2);
  const __m128 vtwo_eps = _mm_set1_ps(two_eps);
  for (; j + 4 <= m; j += 4) {
    const __m128 r = _mm_loadu_ps(qr + j);
    const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(qx + j));
    const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(qy + j));
    const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
    const __m128 d = _mm_sub_ps(_mm_add_ps(pr, r), dist);
    const __m128 soft = _mm_div_ps(veps2, _mm_sub_ps(vtwo_eps, d));
    const __m128 deep = _mm_cmpge_ps(d, veps);
    const __m128 phi = _mm_or_ps(_mm_and_ps(deep, d), _mm_andnot_ps(deep, soft));
    // std::min(p.radius, q.radius): q's radius only when strictly smaller.
    const __m128 smaller = _mm_cmplt_ps(r, pr);
    const __m128 rmin = _mm_or_ps(_mm_and_ps(smaller, r), _mm_andnot_ps(smaller, pr));
    _mm_storeu_ps(term + j, _mm_mul_ps(rmin, phi));
  }
#endif
  for (; j < m; ++j) {
    const float dx = p.center.x - qx[j];
    const float dy = p.center.y - qy[j];
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float d = (p.radius + qr[j]) - dist;
    const float phi = d >= eps ? d : eps2 / (two_eps - d);
    term[j] = std::min(p.radius, qr[j]) * phi;
  }
}

// Adds term[0..m) to sum one after the other (unrolled; the order stays).
inline float add_in_order(float sum, const float* term, std::size_t m) {
  std::size_t k = 0;
  for (; k + lanes <= m; k += lanes) {
    sum += term[k];
    sum += term[k + 1];
    sum += term[k + 2];
    sum += term[k + 3];
    sum += term[k + 4];
    sum += term[k + 5];
    sum += term[k + 6];
    sum += term[k + 7];
  }
  for (; k < m; ++k) sum += term[k];
  return sum;
}

// The rows of the sum with a given row function. `stop` is asked after each
// pole of S with the partial sum and the scan ends as soon as it answers
// true; the partial sum is then returned.
template <class Row, class Stop>
[[gnu::always_inline]] inline float pole_pair_sum_with(Row&& row, const colvane::SPSurrogate& ss,
                                                       const colvane::SPSurrogate& ts, float eps, Stop& stop) {
  const float eps2 = eps * eps;
  const float two_eps = 2.0f * eps;
  const colvane::Circle* const sp = ss.poles.data();
  const std::size_t ns = ss.poles.size();
  const colvane::Circle* const tp = ts.poles.data();
  const std::size_t nt = ts.poles.size();

  // T's poles as three arrays, a chunk at a time (one chunk for every
  // surrogate of this system, which has at most 64 poles).
  constexpr std::size_t chunk = 128;
  static_assert(chunk % lanes == 0);
  alignas(32) float qx[chunk];
  alignas(32) float qy[chunk];
  alignas(32) float qr[chunk];
  alignas(32) float term[chunk];
  // Loads m poles from `start` and returns m rounded up to the lanes.
  auto load = [&](std::size_t start, std::size_t m) {
    std::size_t j = 0;
#if defined(__SSE2__)
    // Four circles (x, y, r) at a time: three loads, split into the arrays.
    static_assert(sizeof(colvane::Circle) == 3 * sizeof(float));
    for (; j + 4 <= m; j += 4) {
      const float* f = &tp[start + j].center.x;
      const __m128 a = _mm_loadu_ps(f);      // x0 y0 r0 x1
      const __m128 b = _mm_loadu_ps(f + 4);  // y1 r1 x2 y2
      const __m128 c = _mm_loadu_ps(f + 8);  // r2 x3 y3 r3
      const __m128 x23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
      _mm_store_ps(qx + j, _mm_shuffle_ps(a, x23, _MM_SHUFFLE(2, 0, 3, 0)));
      const __m128 y01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
      const __m128 y23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
      _mm_store_ps(qy + j, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128 r01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
      const __m128 r23 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
      _mm_store_ps(qr + j, _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(2, 0, 2, 0)));
    }
#endif
    for (; j < m; ++j) {
      qx[j] = tp[start + j].center.x;
      qy[j] = tp[start + j].center.y;
      qr[j] = tp[start + j].radius;
    }
    const std::size_t padded = (m + lanes - 1) / lanes * lanes;
    for (std::size_t j = m; j < padded; ++j) {
      qx[j] = qx[m - 1];
      qy[j] = qy[m - 1];
      qr[j] = qr[m - 1];
    }
    return padded;
  };

  float sum = 0.0f;
  if (stop(sum)) return sum;
  if (nt == 0) return sum;  // no term: the sum stays 0 and the answer to stop with it
  if (nt <= chunk) {
    const std::size_t padded = load(0, nt);
    for (std::size_t i = 0; i < ns; ++i) {
      row(sp[i], qx, qy, qr, padded, eps, eps2, two_eps, term);
      sum = add_in_order(sum, term, nt);
      if (stop(sum)) return sum;
    }
    return sum;
  }
  for (std::size_t i = 0; i < ns; ++i) {
    for (std::size_t start = 0; start < nt; start += chunk) {
      const std::size_t m = std::min(chunk, nt - start);
      const std::size_t padded = load(start, m);
      row(sp[i], qx, qy, qr, padded, eps, eps2, two_eps, term);
      sum = add_in_order(sum, term, m);
    }
    if (stop(sum)) return sum;
  }
  return sum;
}

template <class Stop>
float pole_pair_sum_sse(const colvane::SPSurrogate& ss, const colvane::SPSurrogate& ts, float eps, Stop& stop) {
  return pole_pair_sum_with(row_terms, ss, ts, eps, stop);
}

#if defined(PELORIN_AVX_ROWS)
// The same terms eight at a time (m is a multiple of eight), for processors
// with AVX (asked at run time).
__attribute__((target("avx"))) inline void row_terms_avx(const colvane::Circle& p, const float* qx, const float* qy,
                                                         const float* qr, std::size_t m, float eps, float eps2,
                                                         float two_eps, float* term) {
  const __m256 px = _mm256_set1_ps(p.center.x);
  const __m256 py = _mm256_set1_ps(p.center.y);
  const __m256 pr = _mm256_set1_ps(p.radius);
  const __m256 veps = _mm256_set1_ps(eps);
  const __m256 veps2 = _mm256_set1_ps(eps2);
  const __m256 vtwo_eps = _mm256_set1_ps(two_eps);
  for (std::size_t j = 0; j < m; j += lanes) {
    const __m256 r = _mm256_load_ps(qr + j);
    const __m256 dx = _mm256_sub_ps(px, _mm256_load_ps(qx + j));
    const __m256 dy = _mm256_sub_ps(py, _mm256_load_ps(qy + j));
    const __m256 dist = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
    const __m256 d = _mm256_sub_ps(_mm256_add_ps(pr, r), dist);
    const __m256 soft = _mm256_div_ps(veps2, _mm256_sub_ps(vtwo_eps, d));
    const __m256 deep = _mm256_cmp_ps(d, veps, _CMP_GE_OS);
    const __m256 phi = _mm256_or_ps(_mm256_and_ps(deep, d), _mm256_andnot_ps(deep, soft));
    const __m256 smaller = _mm256_cmp_ps(r, pr, _CMP_LT_OS);
    const __m256 rmin = _mm256_or_ps(_mm256_and_ps(smaller, r), _mm256_andnot_ps(smaller, pr));
    _mm256_store_ps(term + j, _mm256_mul_ps(rmin, phi));
  }
}

// The whole sum compiled for AVX, so the rows inline into it.
template <class Stop>
__attribute__((target("avx"))) float pole_pair_sum_avx(const colvane::SPSurrogate& ss, const colvane::SPSurrogate& ts,
                                                       float eps, Stop& stop) {
  return pole_pair_sum_with(row_terms_avx, ss, ts, eps, stop);
}

const bool have_avx = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();
#endif

// Adds the pole-pair terms to `sum` in pole order; see pole_pair_sum_with.
template <class Stop>
float pole_pair_sum(const colvane::SPSurrogate& ss, const colvane::SPSurrogate& ts, float eps, Stop&& stop) {
#if defined(PELORIN_AVX_ROWS)
  if (have_avx) return pole_pair_sum_avx(ss, ts, eps, stop);
#endif
  return pole_pair_sum_sse(ss, ts, eps, stop);
}

float pair_eps(const colvane::SimplePolygon& s, const colvane::SimplePolygon& t) {
  return 0.01f * std::max(s.diameter, t.diameter);
}

float pair_measure(float sum, float eps, float hull_scale) {
  const float big_d = eps * eps + 3.1415927f * sum;
  return std::sqrt(big_d) * hull_scale;
}

float hull_scale_of(const colvane::SPSurrogate& ss, const colvane::SPSurrogate& ts) {
  return std::sqrt(ss.root_hull_area * ts.root_hull_area);
}

}  // namespace

float pair_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& t) {
  const colvane::SPSurrogate& ss = surrogate_of(s);
  const colvane::SPSurrogate& ts = surrogate_of(t);
  const float eps = pair_eps(s, t);
  const float sum = pole_pair_sum(ss, ts, eps, [](float) { return false; });
  return pair_measure(sum, eps, hull_scale_of(ss, ts));
}

float add_pair_overlap_proxy(float base, float weight, float bound, const colvane::SimplePolygon& s,
                             const colvane::SimplePolygon& t) {
  const colvane::SPSurrogate& ss = surrogate_of(s);
  const colvane::SPSurrogate& ts = surrogate_of(t);
  const float eps = pair_eps(s, t);
  const float hull_scale = hull_scale_of(ss, ts);
  const auto total = [&](float sum) { return base + pair_measure(sum, eps, hull_scale) * weight; };
  // Every term is positive and every operation from the sum to the total is
  // correctly rounded and non-decreasing, so a partial sum whose total is
  // already above the bound means the full one is too.
  if (!(bound < std::numeric_limits<float>::infinity()) || !(weight >= 0.0f)) {
    return total(pole_pair_sum(ss, ts, eps, [](float) { return false; }));
  }
  // For the same reason every partial sum up to one whose total is at most
  // the bound has its total at most the bound too: such a sum, found once per
  // pair from the inverted formula with a margin and then checked with the
  // total itself, lets the rows below it skip the test. Without one (-inf)
  // every row is tested; a NaN sum is never above the bound either way.
  // The sum is D's share over pi, less a margin; a multiplication instead of
  // the division by pi (the candidate is checked with the total anyway).
  constexpr double sum_per_big_d = (1.0 - 1e-4) / 3.1415927;
  float quiet_up_to = -std::numeric_limits<float>::infinity();
  const double scale = static_cast<double>(hull_scale) * static_cast<double>(weight);
  if (scale > 0.0) {
    const double root = (static_cast<double>(bound) - static_cast<double>(base)) / scale;
    const double big_d = root * root;
    const double sum = (big_d - static_cast<double>(eps) * static_cast<double>(eps)) * sum_per_big_d;
    if (root > 0.0 && sum > 0.0 && sum < 1e30) {
      const float candidate = static_cast<float>(sum);
      if (total(candidate) <= bound) quiet_up_to = candidate;
    }
  }
  return total(pole_pair_sum(ss, ts, eps, [&](float sum) { return sum > quiet_up_to && total(sum) > bound; }));
}

float container_overlap_proxy(const colvane::SimplePolygon& s, const colvane::SimplePolygon& container) {
  const colvane::SPSurrogate& ss = surrogate_of(s);
  const colvane::Rect& b = s.bbox;
  const colvane::Rect& c = container.bbox;
  const float a = b.width() * b.height();

  const float ix_min = std::max(b.x_min, c.x_min);
  const float ix_max = std::min(b.x_max, c.x_max);
  const float iy_min = std::max(b.y_min, c.y_min);
  const float iy_max = std::min(b.y_max, c.y_max);
  float l;
  if (ix_max > ix_min && iy_max > iy_min) {
    const float inter = (ix_max - ix_min) * (iy_max - iy_min);
    l = 0.0001f * a + (a - inter);
  } else {
    const colvane::Point cb = b.centroid();
    const colvane::Point cc = c.centroid();
    const float dx = cb.x - cc.x;
    const float dy = cb.y - cc.y;
    l = std::sqrt(dx * dx + dy * dy) + a;
  }
  const float root_hull = ss.root_hull_area;
  return 2.0f * std::sqrt(l) * std::sqrt(root_hull * root_hull);
}

}  // namespace pelorin
