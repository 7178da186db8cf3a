#pragma once
// The compression phase: from the narrowest feasible layout, try ever smaller
// cuts at random positions. Log target pelorin::optimizer::compress.
#include <chrono>
#include <string_view>

#include "optimizer/optimizer_config.hpp"
#include "optimizer/separator.hpp"
#include "optimizer/terminator.hpp"

namespace pelorin {

inline constexpr std::string_view target_compress = "pelorin::optimizer::compress";

// The shrink ratio: time-linear from shrink_start to shrink_end over the time
// limit (kind 0), or shrink_start x parameter^k (any other kind), k being the
// number of failures so far.
float compression_ratio(const CompressionConfig& config, std::chrono::nanoseconds elapsed, unsigned k);

// Runs until the terminator is over or the ratio falls below shrink_end;
// answers the best (narrowest feasible) solution.
colvane::SPSolution compression_phase(OverlapSeparator& sep, const CompressionConfig& config,
                                      colvane::SPSolution best, const Terminator& terminator);

}  // namespace pelorin
