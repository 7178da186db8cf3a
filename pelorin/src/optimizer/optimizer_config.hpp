#pragma once
// The optimizer's constant configuration. The nesting service copies it for
// every run and replaces only the two phases' time limits (540 s and 60 s
// here are defaults) and leaves the gap between items absent.
#include <chrono>
#include <cstdint>
#include <optional>

#include "optimizer/separator_config.hpp"
#include "probs/spp/instance.hpp"

namespace pelorin {

struct ExplorationConfig {
  std::optional<std::size_t> failed_attempt_limit;  // absent: unlimited
  SeparatorConfig separation{3, 200, 3, 3, SampleConfig{50, 25, 3}};
  std::chrono::nanoseconds time_limit = std::chrono::seconds(540);
  float shrink_step = 0.001f;       // share of the width removed per feasible step
  float pool_spread = 0.25f;        // standard deviation of the pool choice
  float large_item_share = 0.75f;   // share of the hull area that counts as large items
};

struct ShrinkSchedule {
  std::uint8_t kind = 0;   // 0: time-linear; otherwise geometric (start x parameter^k)
  float parameter = 0.0f;
};

struct CompressionConfig {
  SeparatorConfig separation{4, 100, 5, 3, SampleConfig{50, 25, 3}};
  ShrinkSchedule shrink_schedule{};
  std::chrono::nanoseconds time_limit = std::chrono::seconds(60);
  float shrink_start = 0.0005f;
  float shrink_end = 0.00001f;
};

struct OptimizerConfig {
  ExplorationConfig exploration{};
  CompressionConfig compression{};
  // The instance settings the nesting service builds its InstanceConfig from
  // (quadtree depth 4, threshold 16, standard surrogates, simplification
  // 0.001, concavity closing (0.01, 0.01), no offset).
  colvane::InstanceConfig instance{};
  std::optional<float> item_gap;  // absent
};

inline const OptimizerConfig default_optimizer_config{};

}  // namespace pelorin
