#pragma once
// The nesting service behind nest_parts: checks the request, prepares every
// part, builds the engine's strip-packing instance (the roll width is the
// strip's height), runs the optimizer under a guard that turns an engine
// failure into a message (retried once with a fresh seed when the request
// gave none), and maps the layout back to placements.
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "nest/nest_services.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

// The most copies one run takes: the optimizer's collision tracker grows with
// the square of the copy count.
inline constexpr std::uint64_t max_copies_per_run = 5000;

// A top-level run (inner false) is the body of nest_parts; an inner run is a
// re-nest started by hole filling, which never fills holes itself.
std::expected<NestReply, std::string> nest(const NestRequest& request, bool inner, const NestServices& services);

// The engine's solution of one solve, or the text of what stopped it. Seeded
// through SplitMix64 from `seed`, else from 32 bytes of `services.entropy`.
std::expected<colvane::SPSolution, std::string> run_optimizer(std::shared_ptr<const colvane::StripInstance> instance,
                                                              const PhaseLimits& limits,
                                                              std::optional<std::uint64_t> seed,
                                                              const NestServices& services);

// max(seconds, 0.1) seconds.
std::chrono::nanoseconds nest_time_limit(float seconds);

// The phases' limits of a run: T = time_limit_secs clamped to 0.5 ... 600;
// a top-level run with into_holes first solves with 0.15 T clamped to 1 ... 5;
// exploration 0.8 T, compression 0.2 T.
PhaseLimits nest_phase_limits(float time_limit_secs, bool into_holes, bool inner);

// The text a failure carries: a BrokenInvariant's or std::exception's
// message, otherwise "no message".
std::string panic_text(std::exception_ptr failure);

}  // namespace zeft::nesting
