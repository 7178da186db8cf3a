#pragma once
// Sending one compiled stream to a cutter that listens for raw plotter data on
// a TCP port.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

#include "transport/progress_context.hpp"
#include "transport/transport_limits.hpp"
#include "transport/transport_result.hpp"

namespace zeft::transport {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Host and port to socket addresses, in the order to try them; or the
// resolver's text for its failure.
using Resolver = std::function<std::expected<std::vector<SocketAddress>, std::string>(const std::string& host,
                                                                                      std::uint16_t port)>;

// The system resolver (IPv4 and IPv6, stream sockets, in its order).
std::expected<std::vector<SocketAddress>, std::string> resolve_with_system(const std::string& host,
                                                                           std::uint16_t port);

// A numeric IPv4 or IPv6 address with a port (tests and callers with a literal).
SocketAddress numeric_address(const std::string& ip, std::uint16_t port);

struct TcpSendOptions {
  TransportLimits limits;
  Resolver resolve;  // empty: resolve_with_system
};

// Trims the host, resolves it, connects to the first address that answers,
// writes 8192-byte chunks (progress after each whole chunk) through a small
// send buffer, waits until the machine has taken the last byte, ends the
// sending side and reads away what the machine answers. A machine that takes
// nothing more for the write limit fails the send with the count it took, and
// what it did not take is thrown away. Blocking.
TransportResult send_via_tcp(std::string_view host, std::uint16_t port, std::string_view bytes,
                             const ProgressContext& progress, const TcpSendOptions& options = {});

}  // namespace zeft::transport
