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
#include <vector>

#include "entities/work_limit.hpp"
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

// A run's request checked and built into the engine's instance (steps 1 to 7).
struct PreparedRun {
  std::shared_ptr<const colvane::StripInstance> instance;
  std::vector<std::size_t> part_of_item;  // the request's part behind each item id
  std::uint64_t copies = 0;
};
// Checks the request and builds the instance, the parts' preparation bounded
// by `limit`: when it passes, the part being prepared is named with "preparing
// it took longer than {limit_secs} s" and nothing is built again.
std::expected<PreparedRun, std::string> prepare_run(const NestRequest& request, const colvane::WorkLimit& limit,
                                                    float limit_secs);
// "\"{id}\" could not be prepared for nesting ({cause}) — leave it out of the
// selection, or run Arrange → Reduce Nodes on it and try again".
std::string unpreparable_part_text(const std::string& who, const std::string& cause);
// The cause of a part whose preparation outlasted its bound.
std::string preparation_too_long_cause(float limit_secs);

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
