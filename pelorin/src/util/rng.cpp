/*
 * Turns raw 64-bit outputs into draws. The arithmetic sits in free functions fed by a callback or
 * by ready-made bits, and the generator's own draw methods only pass their outputs to them. How
 * many outputs a draw takes matters as much as its value, since it shifts all later draws: a float
 * takes one, a normal two, an index one or more.
 */
#include "util/rng.hpp"

#include <cmath>
#include <limits>

#include "geometry/broken_invariant.hpp"

namespace pelorin {

Xoshiro256pp::Xoshiro256pp(std::uint64_t seed) noexcept {
  SplitMix64 sm(seed);
  for (auto& s : s_) s = sm.next();
}

Xoshiro256pp Xoshiro256pp::from_state(const std::array<std::uint64_t, 4>& state) noexcept {
  Xoshiro256pp g;
  g.s_ = state;
  return g;
}

std::uint64_t uniform_index_from(std::uint64_t n, std::uint64_t (*next)(void*), void* source) {
  if (n == 0) throw colvane::BrokenInvariant("cannot sample empty range");
  using u128 = unsigned __int128;
  std::uint64_t x = next(source);
  u128 m = static_cast<u128>(x) * n;
  auto low = static_cast<std::uint64_t>(m);
  // threshold is below n, so a low half of n or more needs no rejection test and the division is
  // skipped.
  if (low < n) {
    // For n = 3 the threshold is 1, so only x = 0 is redrawn.
    const std::uint64_t threshold = (0 - n) % n;  // (2^64 - n) mod n
    while (low < threshold) {
      x = next(source);
      m = static_cast<u128>(x) * n;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

float uniform_float_from_bits(float a, float b, std::uint64_t bits) {
  const float span = b - a;
  if (!std::isfinite(a) || !std::isfinite(b) || !(a < b) || !std::isfinite(span)) {
    throw colvane::BrokenInvariant("cannot sample empty range");
  }
  const float u = static_cast<float>(bits >> 40) * 0x1p-24f;
  const float r = a + span * u;
  if (r >= b) return std::nextafter(b, a);
  return r;
}

float standard_normal_from_bits(std::uint64_t x1, std::uint64_t x2) noexcept {
  const double u1 = static_cast<double>((x1 >> 11) + 1) * 0x1p-53;
  const double u2 = static_cast<double>(x2 >> 11) * 0x1p-53;
  constexpr double two_pi = 6.283185307179586;
  return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(two_pi * u2));
}

std::uint64_t Xoshiro256pp::uniform_index(std::uint64_t n) {
  return uniform_index_from(
      n, [](void* g) { return static_cast<Xoshiro256pp*>(g)->next(); }, this);
}

float Xoshiro256pp::uniform_float(float a, float b) { return uniform_float_from_bits(a, b, next()); }

float Xoshiro256pp::standard_normal() noexcept {
  // Separate statements fix which output becomes x1; the evaluation order of call arguments is
  // unspecified.
  const std::uint64_t x1 = next();
  const std::uint64_t x2 = next();
  return standard_normal_from_bits(x1, x2);
}

}  // namespace pelorin
