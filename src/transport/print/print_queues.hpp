#pragma once
// The print queues of this computer, followed by its serial ports, and the
// lookup of one queue before a job goes to it.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/queue_device.hpp"
#include "transport/transport_limits.hpp"
#include "transport/transport_result.hpp"

namespace zeft::transport {

struct PrintQueueOptions {
  TransportLimits limits;
  std::function<std::vector<QueueDevice>()> list_serial;  // empty: list_serial_ports
};

// The queues of `lpstat -v` output, in its order: {queue, label = queue, detail = URI or none}.
std::vector<QueueDevice> parse_lpstat_devices(std::string_view out);

// Every print queue (from `lpstat -v`), then the serial ports. Tools that are
// missing, hang or fail give no queues, never a failure; the trouble is logged
// once when it starts or changes, not on every listing while it lasts.
std::vector<QueueDevice> list_print_queues(const PrintQueueOptions& options = {});

// Forgets the print-system trouble last logged, so the next one is logged as new.
void forget_print_system_trouble();

// Why a queue with this device URI is not a machine ("it writes the job to a
// file ..." / "it throws the job away ..."), or none.
std::optional<std::string> not_a_machine_reason(std::string_view uri);

// The entry of the queue named `name` (trimmed), or the refusal.
std::expected<QueueDevice, TransportFailure> find_print_queue(std::string_view name,
                                                              const PrintQueueOptions& options = {});

}  // namespace zeft::transport
