/*
 * Writes one device as JSON; ordered_json keeps the keys in the order they are assigned here, with
 * "baud" last.
 */
#include "transport/queue_device.hpp"

namespace zeft::transport {

nlohmann::ordered_json to_json(const QueueDevice& device) {
  nlohmann::ordered_json out;
  out["kind"] = "queue";
  out["queue"] = device.queue;
  out["label"] = device.label;
  out["detail"] = device.detail ? nlohmann::ordered_json(*device.detail) : nlohmann::ordered_json(nullptr);
  if (device.baud) out["baud"] = *device.baud;
  return out;
}

}  // namespace zeft::transport
