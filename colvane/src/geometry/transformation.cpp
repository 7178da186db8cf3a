#include "geometry/transformation.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/broken_invariant.hpp"
#include "geometry/d_transformation.hpp"

namespace colvane {

namespace {

[[noreturn]] void nan_result() {
  throw BrokenInvariant("an operation on two never-NaN values gave NaN");
}

// The sine and cosine of the last few angles, per thread. A run turns its
// copies through a handful of angles (often the four quarter turns) millions
// of times; an angle met again (the same bits) takes the values its first
// call gave, which a new call would give again. Empty slots hold a NaN angle
// with NaN values, so that angle still fails the checks below.
struct SinCosMemo {
  static constexpr std::size_t size = 4;
  static constexpr float empty = std::numeric_limits<float>::quiet_NaN();
  std::array<std::uint32_t, size> angle{0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
  std::array<float, size> sin{empty, empty, empty, empty};
  std::array<float, size> cos{empty, empty, empty, empty};
  std::size_t next = 0;
};

// Constant-initialized: reading it needs no first-use check.
thread_local constinit SinCosMemo memo;

void sin_cos_checked(float theta, float& s, float& c) {
  const auto bits = std::bit_cast<std::uint32_t>(theta);
  // The slot of a kept angle, found without a branch per slot (which slot
  // holds the angle of a call is hard to predict).
  std::size_t k = SinCosMemo::size;
#if defined(__SSE2__)
  static_assert(SinCosMemo::size == 4);
  const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memo.angle.data()));
  const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(kept, _mm_set1_epi32(static_cast<int>(bits)))));
  if (hits != 0) k = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
#else
  for (std::size_t i = 0; i < SinCosMemo::size; ++i) {
    if (memo.angle[i] == bits) k = i;
  }
#endif
  if (k < SinCosMemo::size) {
    s = memo.sin[k];
    c = memo.cos[k];
  } else {
    ::sincosf(theta, &s, &c);
    if (!std::isnan(c) && !std::isnan(s)) {
      const std::size_t slot = memo.next;
      memo.next = (slot + 1) % SinCosMemo::size;
      memo.angle[slot] = bits;
      memo.sin[slot] = s;
      memo.cos[slot] = c;
    }
  }
  if (std::isnan(c)) throw BrokenInvariant("cos is NaN");
  if (std::isnan(s)) throw BrokenInvariant("sin is NaN");
}

}  // namespace

float nn_mul(float a, float b) {
  const float r = a * b;
  if (std::isnan(r)) nan_result();
  return r;
}
float nn_add(float a, float b) {
  const float r = a + b;
  if (std::isnan(r)) nan_result();
  return r;
}
float nn_sub(float a, float b) {
  const float r = a - b;
  if (std::isnan(r)) nan_result();
  return r;
}
float nn_div(float a, float b) {
  const float r = a / b;
  if (std::isnan(r)) nan_result();
  return r;
}

Transformation rotation_transformation(float theta) {
  float s = 0.0f;
  float c = 0.0f;
  sin_cos_checked(theta, s, c);
  return Transformation{{c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f}};
}

Transformation transformation_from_d(const DTransformation& d) {
  float s = 0.0f;
  float c = 0.0f;
  sin_cos_checked(d.rotation, s, c);
  if (std::isnan(d.tx)) throw BrokenInvariant("tx is NaN");
  if (std::isnan(d.ty)) throw BrokenInvariant("ty is NaN");
  return Transformation{{c, -s, d.tx, s, c, d.ty, 0.0f, 0.0f, 1.0f}};
}

Transformation transformation_multiply(const Transformation& a, const Transformation& b) {
  Transformation r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = nn_mul(a.at(i, 0), b.at(0, j));
      sum = nn_add(sum, nn_mul(a.at(i, 1), b.at(1, j)));
      sum = nn_add(sum, nn_mul(a.at(i, 2), b.at(2, j)));
      r.m[static_cast<std::size_t>(i * 3 + j)] = sum;
    }
  }
  return r;
}

Transformation& rotate(Transformation& m, float theta) {
  m = transformation_multiply(rotation_transformation(theta), m);
  return m;
}

Transformation& transform_from_d(Transformation& m, const DTransformation& d) {
  m = transformation_multiply(transformation_from_d(d), m);
  return m;
}

Transformation& transformation_compose(Transformation& m, const Transformation& a) {
  m = transformation_multiply(a, m);
  return m;
}

Transformation transformation_inverse(const Transformation& t) {
  const auto a = [&](int r, int c) { return t.at(r, c); };
  // Cofactor (r, c): the guarded 2 x 2 minor with its sign.
  const auto minor = [&](int r0, int r1, int c0, int c1) {
    return nn_sub(nn_mul(a(r0, c0), a(r1, c1)), nn_mul(a(r0, c1), a(r1, c0)));
  };
  const float c00 = minor(1, 2, 1, 2);
  const float c01 = -minor(1, 2, 0, 2);
  const float c02 = minor(1, 2, 0, 1);
  const float c10 = -minor(0, 2, 1, 2);
  const float c11 = minor(0, 2, 0, 2);
  const float c12 = -minor(0, 2, 0, 1);
  const float c20 = minor(0, 1, 1, 2);
  const float c21 = -minor(0, 1, 0, 2);
  const float c22 = minor(0, 1, 0, 1);
  float det = nn_mul(a(0, 0), c00);
  det = nn_add(det, nn_mul(a(0, 1), c01));
  det = nn_add(det, nn_mul(a(0, 2), c02));
  // The inverse is the transposed cofactor matrix over the determinant.
  return Transformation{{nn_div(c00, det), nn_div(c10, det), nn_div(c20, det), nn_div(c01, det),
                         nn_div(c11, det), nn_div(c21, det), nn_div(c02, det), nn_div(c12, det),
                         nn_div(c22, det)}};
}

}  // namespace colvane
