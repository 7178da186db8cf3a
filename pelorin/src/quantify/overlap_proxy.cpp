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
// The most poles of T the rows take at once.
constexpr std::size_t chunk = max_row_poles;
static_assert(chunk % lanes == 0);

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

// Copies m > 0 circles into three arrays of at least m rounded up to the
// lanes, padded with copies of the last one, and returns that padded count.
inline std::size_t load_poles(const colvane::Circle* tp, std::size_t m, float* qx, float* qy, float* qr) {
  std::size_t j = 0;
#if defined(__SSE2__)
  // Four circles (x, y, r) at a time: three loads, split into the arrays.
  static_assert(sizeof(colvane::Circle) == 3 * sizeof(float));
  for (; j + 4 <= m; j += 4) {
    const float* f = &tp[j].center.x;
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
    qx[j] = tp[j].center.x;
    qy[j] = tp[j].center.y;
    qr[j] = tp[j].radius;
  }
  const std::size_t padded = (m + lanes - 1) / lanes * lanes;
  for (std::size_t j = m; j < padded; ++j) {
    qx[j] = qx[m - 1];
    qy[j] = qy[m - 1];
    qr[j] = qr[m - 1];
  }
  return padded;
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
  alignas(32) float qx[chunk];
  alignas(32) float qy[chunk];
  alignas(32) float qr[chunk];
  alignas(32) float term[chunk];
  auto load = [&](std::size_t start, std::size_t m) { return load_poles(tp + start, m, qx, qy, qr); };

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

// Pi as the measure's formula writes it.
constexpr float measure_pi = 3.1415927f;

float pair_measure(float sum, float eps, float hull_scale) {
  const float big_d = eps * eps + measure_pi * sum;
  return std::sqrt(big_d) * hull_scale;
}

float hull_scale_of(const colvane::SPSurrogate& ss, const colvane::SPSurrogate& ts) {
  return std::sqrt(ss.root_hull_area * ts.root_hull_area);
}

// The partial sum up to which base + pair_measure(sum) * weight stays at
// most the bound (found from the inverted formula with a margin and checked
// with `total` itself), or -inf. The sum is D's share over pi, less a
// margin; a multiplication instead of the division by pi (the candidate is
// checked with the total anyway).
template <class Total>
float quiet_sum(float base, float weight, float bound, float eps, float hull_scale, Total&& total) {
  constexpr double sum_per_big_d = (1.0 - 1e-4) / 3.1415927;
  const double scale = static_cast<double>(hull_scale) * static_cast<double>(weight);
  if (scale > 0.0) {
    const double root = (static_cast<double>(bound) - static_cast<double>(base)) / scale;
    const double big_d = root * root;
    const double sum = (big_d - static_cast<double>(eps) * static_cast<double>(eps)) * sum_per_big_d;
    if (root > 0.0 && sum > 0.0 && sum < 1e30) {
      const float candidate = static_cast<float>(sum);
      if (total(candidate) <= bound) return candidate;
    }
  }
  return -std::numeric_limits<float>::infinity();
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
  // the bound has its total at most the bound too: such a sum lets the rows
  // below it skip the test. Without one (-inf) every row is tested; a NaN
  // sum is never above the bound either way.
  const float quiet_up_to = quiet_sum(base, weight, bound, eps, hull_scale, total);
  return total(pole_pair_sum(ss, ts, eps, [&](float sum) { return sum > quiet_up_to && total(sum) > bound; }));
}

namespace {

// Target j's share: its fixed one, or its pair's measure times its weight.
inline float share_of(const LossTally::Pending& p, std::size_t j) {
  return p.is_fixed[j] ? p.fixed[j] : pair_measure(p.sum[j], p.eps[j], p.hull_scale[j]) * p.weight[j];
}

// The total of the pending targets on top of `base`: share_of each, the
// pairs' worked out four at a time with the same operations, added in order.
inline float tally_total(const LossTally::Pending& p, std::size_t n, float base) {
#if defined(__SSE2__)
  alignas(16) float share[max_pair_targets];
  const __m128 pi = _mm_set1_ps(measure_pi);
  for (std::size_t h = 0; h < n; h += 4) {
    const __m128 big_d = _mm_add_ps(_mm_load_ps(p.eps2 + h), _mm_mul_ps(pi, _mm_load_ps(p.sum + h)));
    const __m128 measure = _mm_mul_ps(_mm_sqrt_ps(big_d), _mm_load_ps(p.hull_scale + h));
    _mm_store_ps(share + h, _mm_mul_ps(measure, _mm_load_ps(p.weight + h)));
  }
  float t = base;
  for (std::size_t j = 0; j < n; ++j) t = t + (p.is_fixed[j] ? p.fixed[j] : share[j]);
  return t;
#else
  float t = base;
  for (std::size_t j = 0; j < n; ++j) t = t + share_of(p, j);
  return t;
#endif
}

// Slot j's first row: S's first pole against T's poles.
template <class Row>
[[gnu::always_inline]] inline void tally_first_row(Row&& row, LossTally::Pending& p, std::size_t j,
                                                   const colvane::Circle& pole) {
  alignas(32) float term[chunk];
  row(pole, p.qx[j], p.qy[j], p.qr[j], p.padded[j], p.eps[j], p.eps2[j], p.two_eps[j], term);
  p.sum[j] = add_in_order(p.sum[j], term, p.nt[j]);
}

// The rows after the first of the n pending targets, a row of each pair in
// turn; true once the total is above the bound (`total` then that partial
// total), else `total` is the exact one.
template <class Row>
[[gnu::always_inline]] inline bool tally_rows(Row&& row, LossTally::Pending& p, std::size_t n,
                                              const colvane::SPSurrogate& ss, float base, float bound,
                                              float& total) {
  alignas(32) float term[chunk];
  const colvane::Circle* const sp = ss.poles.data();
  const std::size_t ns = ss.poles.size();
  const std::size_t last = n - 1;
  std::size_t n_pairs = 0;
  for (std::size_t j = 0; j < n; ++j) n_pairs += (!p.is_fixed[j] && p.nt[j] > 0) ? 1 : 0;
  if (n_pairs == 1 && !p.is_fixed[last] && p.nt[last] > 0) {
    // One pair, last: as add_pair_overlap_proxy, the total is worked out
    // only once the sum is past what the bound leaves it.
    const float before = tally_total(p, last, base);
    const auto pair_total = [&](float sum) {
      return before + pair_measure(sum, p.eps[last], p.hull_scale[last]) * p.weight[last];
    };
    const float quiet = quiet_sum(before, p.weight[last], bound, p.eps[last], p.hull_scale[last], pair_total);
    for (std::size_t i = 1; i < ns; ++i) {
      row(sp[i], p.qx[last], p.qy[last], p.qr[last], p.padded[last], p.eps[last], p.eps2[last], p.two_eps[last],
          term);
      p.sum[last] = add_in_order(p.sum[last], term, p.nt[last]);
      if (p.sum[last] > quiet && pair_total(p.sum[last]) > bound) {
        total = pair_total(p.sum[last]);
        return true;
      }
    }
    total = pair_total(p.sum[last]);
    return total > bound;
  }
  for (std::size_t i = 1; i < ns && n_pairs > 0; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (p.is_fixed[j] || p.nt[j] == 0) continue;
      row(sp[i], p.qx[j], p.qy[j], p.qr[j], p.padded[j], p.eps[j], p.eps2[j], p.two_eps[j], term);
      p.sum[j] = add_in_order(p.sum[j], term, p.nt[j]);
    }
    total = tally_total(p, n, base);
    if (total > bound) return true;
  }
  total = tally_total(p, n, base);
  return total > bound;
}

void tally_first_row_sse(LossTally::Pending& p, std::size_t j, const colvane::Circle& pole) {
  tally_first_row(row_terms, p, j, pole);
}
bool tally_rows_sse(LossTally::Pending& p, std::size_t n, const colvane::SPSurrogate& ss, float base, float bound,
                    float& total) {
  return tally_rows(row_terms, p, n, ss, base, bound, total);
}
#if defined(PELORIN_AVX_ROWS)
__attribute__((target("avx"))) void tally_first_row_avx(LossTally::Pending& p, std::size_t j,
                                                        const colvane::Circle& pole) {
  tally_first_row(row_terms_avx, p, j, pole);
}
__attribute__((target("avx"))) bool tally_rows_avx(LossTally::Pending& p, std::size_t n,
                                                   const colvane::SPSurrogate& ss, float base, float bound,
                                                   float& total) {
  return tally_rows(row_terms_avx, p, n, ss, base, bound, total);
}
#endif

}  // namespace

void LossTally::start(float bound, const colvane::SimplePolygon& s) noexcept {
  s_ = &s;
  bound_ = bound;
  total_ = 0.0f;
  above_ = false;
  rows_ = bound < std::numeric_limits<float>::infinity();
  n_ = 0;
  pending_total_ = 0.0f;
}

void LossTally::add_share(float share) {
  if (above_) return;
  if (n_ == max_pair_targets && settle()) return;
  const std::size_t j = n_++;
  p_.is_fixed[j] = true;
  p_.fixed[j] = share;
  p_.eps[j] = p_.two_eps[j] = 0.0f;
  p_.eps2[j] = p_.hull_scale[j] = p_.weight[j] = p_.sum[j] = 0.0f;
  p_.nt[j] = p_.padded[j] = 0;
  check_pending();
}

void LossTally::add_pair(const colvane::SimplePolygon& t, float weight) {
  if (above_) return;
  const colvane::SPSurrogate& ss = surrogate_of(*s_);
  const colvane::SPSurrogate& ts = surrogate_of(t);
  if (!rows_ || !(weight >= 0.0f) || ts.poles.size() > chunk) {
    // Summed whole, after what is pending.
    if (settle()) return;
    total_ = add_pair_overlap_proxy(total_, weight, bound_, *s_, t);
    pending_total_ = total_;
    above_ = total_ > bound_;
    return;
  }
  if (n_ == max_pair_targets && settle()) return;
  const std::size_t j = n_++;
  p_.is_fixed[j] = false;
  p_.fixed[j] = 0.0f;
  p_.nt[j] = ts.poles.size();
  p_.padded[j] = p_.nt[j] == 0 ? 0 : load_poles(ts.poles.data(), p_.nt[j], p_.qx[j], p_.qy[j], p_.qr[j]);
  p_.eps[j] = pair_eps(*s_, t);
  p_.eps2[j] = p_.eps[j] * p_.eps[j];
  p_.two_eps[j] = 2.0f * p_.eps[j];
  p_.hull_scale[j] = hull_scale_of(ss, ts);
  p_.weight[j] = weight;
  p_.sum[j] = 0.0f;
  if (p_.nt[j] > 0 && !ss.poles.empty()) {
#if defined(PELORIN_AVX_ROWS)
    if (have_avx) {
      tally_first_row_avx(p_, j, ss.poles.front());
    } else {
      tally_first_row_sse(p_, j, ss.poles.front());
    }
#else
    tally_first_row_sse(p_, j, ss.poles.front());
#endif
  }
  check_pending();
}

void LossTally::check_pending() {
  // The targets before the new one have not moved since they were added,
  // so their running total only takes the new share (the same additions
  // in the same order as tally_total).
  pending_total_ = pending_total_ + share_of(p_, n_ - 1);
  if (pending_total_ > bound_) {
    above_ = true;
    total_ = pending_total_;
    n_ = 0;
  }
}

bool LossTally::settle() {
  if (n_ == 0 || above_) return above_;
  float t = total_;
  const colvane::SPSurrogate& ss = surrogate_of(*s_);
#if defined(PELORIN_AVX_ROWS)
  above_ = have_avx ? tally_rows_avx(p_, n_, ss, total_, bound_, t) : tally_rows_sse(p_, n_, ss, total_, bound_, t);
#else
  above_ = tally_rows_sse(p_, n_, ss, total_, bound_, t);
#endif
  total_ = t;
  pending_total_ = t;
  n_ = 0;
  return above_;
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
