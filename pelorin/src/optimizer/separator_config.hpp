#pragma once
// Settings of one overlap separator.
#include <cstddef>
#include <cstdint>

#include "sample/sample_config.hpp"

namespace pelorin {

struct SeparatorConfig {
  std::uint32_t log_level = 3;                // 1 Error, 2 Warn, 3 Info, 4 Debug, 5 Trace; lines only at <= 3
  std::size_t iterations_without_gain = 200;  // iterations of a strike without real gain
  std::size_t strikes = 3;                    // strikes without gain that end a separation
  std::size_t worker_count = 3;               // workers (and pool threads)
  SampleConfig sampling{};

  friend bool operator==(const SeparatorConfig&, const SeparatorConfig&) noexcept = default;
};

}  // namespace pelorin
