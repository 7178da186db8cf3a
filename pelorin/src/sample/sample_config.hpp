#pragma once
// How many candidates a placement search draws and refines.
#include <cstddef>

namespace pelorin {

struct SampleConfig {
  std::size_t container_samples = 50;  // drawn over the whole container box
  std::size_t focused_samples = 25;    // drawn around the copy's current box
  std::size_t refined_samples = 3;     // kept and polished by coordinate descent

  friend bool operator==(const SampleConfig&, const SampleConfig&) noexcept = default;
};

}  // namespace pelorin
