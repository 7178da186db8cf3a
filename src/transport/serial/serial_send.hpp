#pragma once
// Sending one compiled stream to a cutter on a serial line.
#include <functional>
#include <string_view>
#include <vector>

#include "transport/progress_context.hpp"
#include "transport/queue_device.hpp"
#include "transport/serial/serial_settings.hpp"
#include "transport/transport_limits.hpp"
#include "transport/transport_result.hpp"

namespace zeft::transport {

// The two line calls around the end of a send; tests replace them.
struct SerialLineCalls {
  // Waits until the port's output has left; 0 or the errno of the failure.
  std::function<int(int fd)> drain;
  // Throws away output the port still holds, so that a waiting drain returns.
  std::function<void(int fd)> discard;
};

struct SerialSendOptions {
  TransportLimits limits;
  SerialLineCalls line;                               // empty members: the terminal's own calls
  std::function<std::vector<QueueDevice>()> list_ports;  // empty: list_serial_ports
};

// Sends `bytes` to the port named by `queue` ("com:" + path): checks the name
// and that the port is listed now, opens it for this send alone with the line
// settings, writes 1024-byte chunks (progress after each whole chunk) and waits
// for the last bytes to leave. Blocking.
TransportResult send_via_serial(std::string_view queue, const SerialSettings& settings, std::string_view bytes,
                                const ProgressContext& progress, const SerialSendOptions& options = {});

// The reason an open failed, from the system's error number (without the
// closing ". Nothing was sent.").
std::string serial_open_reason(int error_number, std::string_view path, const SerialSettings& settings);

}  // namespace zeft::transport
