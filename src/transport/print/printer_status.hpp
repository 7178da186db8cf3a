#pragma once
// What `lpstat -d` and `lpstat -p Q -o Q` say about the default queue and the
// state of one queue.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "transport/print/print_queues.hpp"

namespace zeft::transport {

struct QueueState {
  bool paused = false;
  bool offline = false;  // always false: a status line mentioning offline sets `error`
  bool error = false;
  std::uint32_t jobs = 0;

  bool operator==(const QueueState&) const = default;
};

// {"paused", "offline", "error", "jobs"}
Json to_json(const QueueState& state);

// The default queue named in `lpstat -d` output, or none.
std::optional<std::string> parse_default_printer(std::string_view out);

// The state of `queue` from `lpstat -p QUEUE -o QUEUE` output; none when the
// printer line never appears.
std::optional<QueueState> parse_queue_state(std::string_view out, std::string_view queue);

// `lpstat -d`, then parse_default_printer; none when the tool does not answer.
std::optional<std::string> default_printer(const TransportLimits& limits = {});

// find_print_queue, then `lpstat -p -o`; none for any refusal, a USB device
// path or serial port, or a tool that does not answer.
std::optional<QueueState> queue_state(std::string_view queue, const PrintQueueOptions& options = {});

}  // namespace zeft::transport
