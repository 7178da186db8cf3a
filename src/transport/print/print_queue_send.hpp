#pragma once
// Sending one compiled stream to a USB cutter through the print service:
// `lp -d QUEUE -o raw -t TITLE` with the job on its standard input.
#include <string_view>

#include "transport/print/print_queues.hpp"
#include "transport/transport_result.hpp"

namespace zeft::transport {

// Looks the queue up, refuses USB device paths and serial ports, and hands the
// bytes to `lp` (fed by one writer thread; `lp` stopped at options.limits.lp).
// Blocking; returns when `lp` has ended.
TransportResult send_via_print_queue(std::string_view queue, std::string_view bytes, std::string_view title,
                                     const PrintQueueOptions& options = {});

// The print system's request id in `lp`'s standard output: the first word
// after the first "request id is ", or none.
std::optional<std::string> spool_job_of(std::string_view lp_output);

}  // namespace zeft::transport
