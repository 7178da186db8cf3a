#pragma once
// Every time limit of the transports and the print-service tools in one value,
// so tests can shorten them. Messages keep quoting the production figures
// ("60s", "5s") whatever a caller puts here.
#include <chrono>

namespace zeft::transport {

struct TransportLimits {
  using ms = std::chrono::milliseconds;

  ms serial_write{60'000};        // the port must accept more data within this
  ms serial_drain{60'000};        // the last bytes must leave the port within this
  ms serial_drain_release{2'000}; // after discarding unsent output, how long the drain call gets to return
  ms tcp_connect{5'000};          // per resolved address
  ms tcp_write{30'000};           // the connection must accept more data within this
  ms tcp_drain{2'000};            // reading the machine's replies after the job
  ms lp{60'000};                  // `lp` must take the whole job within this
  ms lpstat{5'000};               // `lpstat -v`, `-d`, `-p ... -o ...`
  ms lpinfo{8'000};               // `lpinfo --include-schemes usb -v`
  ms lpstat_unqueued{8'000};      // `lpstat -v` for the list of USB devices without a queue
  ms lpadmin{20'000};             // making the plotter's queue
  ms tool_poll{20};               // how often a running tool is asked whether it has ended
};

}  // namespace zeft::transport
