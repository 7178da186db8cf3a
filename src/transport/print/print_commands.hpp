#pragma once
// The device commands of the print service: the devices this computer can
// reach, USB printers without a queue, making the plotter's queue, the default
// queue and the state of one queue. Each runs on the blocking pool.
#include "lib/command.hpp"

namespace zeft::transport {

// [{"kind": "queue", "queue", "label", "detail"}, ...]: print queues, then serial ports.
Outcome plot_devices_command(const Call& call);
// [{"target", "label"}, ...]
Outcome plot_unqueued_command(const Call& call);
// `target`: the new queue's name, or a coded rejection text.
Outcome plot_make_queue_command(const Call& call);
// The default queue's name, or null.
Outcome plot_default_printer_command(const Call& call);
// `queue`: {"paused", "offline", "error", "jobs"}, or null (also when the body fails).
Outcome plot_queue_state_command(const Call& call);

}  // namespace zeft::transport
