#pragma once
// The optimizer's random numbers. Every run owns one Xoshiro256++ generator;
// each sub-component (the construction, each separator, each separator
// worker) gets a child generator, so a run with a given seed and worker count
// repeats itself exactly.
//
// Both generators follow their published reference definitions:
//   SplitMix64:   state += 0x9E3779B97F4A7C15; z = state;
//                 z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
//                 z = (z ^ (z >> 27)) * 0x94D049BB133111EB; return z ^ (z >> 31)
//   Xoshiro256++: result = rotl(s0 + s3, 23) + s0; t = s1 << 17;
//                 s2 ^= s0; s3 ^= s1; s1 ^= s2; s0 ^= s3; s2 ^= t; s3 = rotl(s3, 45)
//
// Seeding: a Xoshiro256++ seeded from a 64-bit value takes the first four
// outputs of a SplitMix64 started at that value as s0..s3. A child is a new
// Xoshiro256++ seeded that way from its parent's next 64-bit output.
//
// The draws each use one fixed method, chosen once; results (and the test
// goldens) depend on them, so never swap a method for "an equivalent one", and
// never use the standard library's distributions, whose results differ
// between library versions:
//   uniform_index(n):   Lemire's multiply-shift with rejection: m = x * n as a
//                       128-bit product; while the low half is below
//                       (2^64 - n) mod n, draw x again; answer the high half.
//                       Unbiased. n = 0 is a BrokenInvariant.
//   uniform_float(a,b): u = (x >> 40) * 2^-24 (the top 24 bits, exact in a
//                       float, in [0, 1)); r = a + (b - a) * u in single
//                       precision; when rounding gives r >= b, the largest
//                       float below b. So the result is in [a, b), never b.
//                       Bounds that are not finite, not increasing, or whose
//                       difference is not finite: "cannot sample empty range".
//   standard_normal():  Box-Muller, cosine branch, in double precision, one
//                       value per call from two outputs x1, x2:
//                       u1 = ((x1 >> 11) + 1) * 2^-53 in (0, 1],
//                       u2 = (x2 >> 11) * 2^-53 in [0, 1),
//                       z = sqrt(-2 ln u1) * cos(2 pi u2), rounded to float.
#include <array>
#include <cstdint>

namespace pelorin {

class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

  constexpr std::uint64_t next() noexcept {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

class Xoshiro256pp {
 public:
  // Seeded through SplitMix64 from a 64-bit value.
  explicit Xoshiro256pp(std::uint64_t seed) noexcept;
  // Takes the state as it is (it must not be all zero); for a run seeded from
  // 32 bytes of outside randomness.
  static Xoshiro256pp from_state(const std::array<std::uint64_t, 4>& state) noexcept;

  std::uint64_t next() noexcept {
    const std::uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // A new generator seeded from this one's next output.
  Xoshiro256pp child() noexcept { return Xoshiro256pp(next()); }

  // Uniform in [0, n), unbiased; n must be above 0.
  std::uint64_t uniform_index(std::uint64_t n);
  // Uniform in [a, b), never b; a < b, both finite.
  float uniform_float(float a, float b);
  // A standard normal value.
  float standard_normal() noexcept;

  const std::array<std::uint64_t, 4>& state() const noexcept { return s_; }

 private:
  Xoshiro256pp() noexcept = default;
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> s_{};
};

// The draw methods on any 64-bit source, shared by the generator above and
// by scripted generators in tests.
std::uint64_t uniform_index_from(std::uint64_t n, std::uint64_t (*next)(void*), void* source);
float uniform_float_from_bits(float a, float b, std::uint64_t bits);
float standard_normal_from_bits(std::uint64_t x1, std::uint64_t x2) noexcept;

}  // namespace pelorin
