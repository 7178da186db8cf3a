#pragma once
// One entry of the device list: a print queue, or a serial port addressed as
// "com:" + its path. Both are devices of kind "queue".
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zeft::transport {

struct QueueDevice {
  std::string queue;                  // the queue name, or "com:" + the port's path
  std::string label;                  // text for people
  std::optional<std::string> detail;  // a queue's device URI, a port's name
  std::optional<std::uint32_t> baud;  // never set by the listings

  bool operator==(const QueueDevice&) const = default;
};

// {"kind": "queue", "queue", "label", "detail"}: detail null when absent, and
// "baud" written only when present.
nlohmann::ordered_json to_json(const QueueDevice& device);

}  // namespace zeft::transport
