#pragma once
// What a nesting run takes from outside: its monotonic clock, the source of a
// fresh random seed, and the optimizer. Production uses the steady clock, the
// kernel's random source and the real optimizer; tests pin the time and make
// a solve fail.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "entities/clock.hpp"
#include "probs/spp/problem.hpp"
#include "util/rng.hpp"

namespace zeft::nesting {

// The time limits of the optimizer's two phases.
struct PhaseLimits {
  std::chrono::nanoseconds exploration{0};
  std::chrono::nanoseconds compression{0};
  friend bool operator==(const PhaseLimits&, const PhaseLimits&) = default;
};

// Runs the optimizer on the instance with the generator; every deadline reads
// `clock`. Failures are exceptions (a colvane::BrokenInvariant, normally).
using Optimizer = std::function<colvane::SPSolution(std::shared_ptr<const colvane::StripInstance> instance,
                                                    pelorin::Xoshiro256pp& rng, const PhaseLimits& limits,
                                                    std::shared_ptr<const colvane::Clock> clock)>;

// 32 bytes of cryptographically seeded randomness.
using Entropy = std::function<std::array<std::uint8_t, 32>()>;

struct NestServices {
  std::shared_ptr<const colvane::Clock> clock = colvane::steady_clock();
  Entropy entropy;
  Optimizer optimizer;
  // Bounds the preparation of the parts (kept apart from `clock`, which the
  // optimizer's deadlines read).
  std::shared_ptr<const colvane::Clock> preparation_clock = colvane::steady_clock();
};

// The kernel's random source (getrandom); a failure to read it is a
// colvane::BrokenInvariant.
std::array<std::uint8_t, 32> system_entropy();

// The generator of an unseeded run: the 32 bytes as four little-endian
// 64-bit words; all zero is replaced by the SplitMix64 expansion of 0.
pelorin::Xoshiro256pp generator_from_bytes(const std::array<std::uint8_t, 32>& bytes);

}  // namespace zeft::nesting
