#pragma once
// Where a send goes: a print queue (a name beginning "com:" names a serial
// port, the rest of the name being the port's path) or a raw TCP address.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zeft::plotter {

struct QueueDestination {
  std::string queue;
  std::string label;
  std::optional<std::string> detail;
  std::optional<std::uint32_t> baud;  // the serial speed asked for

  bool operator==(const QueueDestination&) const = default;
};

struct TcpDestination {
  std::string host;
  std::uint16_t port = 0;

  bool operator==(const TcpDestination&) const = default;
};

using PlotDevice = std::variant<QueueDestination, TcpDestination>;

}  // namespace zeft::plotter
