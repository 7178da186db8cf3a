// The `nest_parts` and `place_parts` request readers (the first byte picks
// which); they stop with the request read, before any nesting runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nesting/nest_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    (void)zeft::nesting::nest_request_from_text(text);
  } else {
    (void)zeft::nesting::place_request_from_text(text);
  }
  return 0;
}
