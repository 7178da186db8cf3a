#include "transport/tcp/tcp_send.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "transport/text.hpp"

namespace zeft::transport {

namespace {

constexpr std::size_t chunk_size = 8192;
constexpr std::size_t drain_buffer = 512;
// The socket holds at most about this much of the job that the machine has
// not taken (the system doubles it for its own book-keeping), so that a chunk
// written means bytes the machine is taking, not bytes parked in this
// computer's memory.
constexpr int send_buffer = static_cast<int>(chunk_size);
// How often the end of the job is looked for while the machine takes it.
constexpr std::chrono::milliseconds taken_poll{5};

struct Socket {
  int fd = -1;
  explicit Socket(int f) : fd(f) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

// Connects without blocking and waits at most `limit`; 0 or the errno.
int connect_within(int fd, const SocketAddress& address, std::chrono::milliseconds limit) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + limit;
  for (;;) {
    auto now = clock::now();
    if (now >= deadline) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) continue;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
    return error;
  }
}

// Bytes written to the socket that the machine has not acknowledged yet, or
// nothing when the system cannot say.
std::optional<std::uint64_t> not_taken(int fd) {
  int queued = 0;
  if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return static_cast<std::uint64_t>(queued);
}

// After a failure, the bytes still in the socket are thrown away and the
// connection is reset when it closes: were the machine to take them later,
// the rest of this job would be cut onto the film of the next one.
void abandon(int fd) {
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace

std::expected<std::vector<SocketAddress>, std::string> resolve_with_system(const std::string& host,
                                                                           std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) return std::unexpected(std::string(rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc)));
  std::vector<SocketAddress> out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    SocketAddress s;
    std::memcpy(&s.storage, a->ai_addr, a->ai_addrlen);
    s.length = a->ai_addrlen;
    out.push_back(s);
  }
  ::freeaddrinfo(found);
  return out;
}

SocketAddress numeric_address(const std::string& ip, std::uint16_t port) {
  SocketAddress s;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&s.storage);
  if (::inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    s.length = sizeof(sockaddr_in);
    return s;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&s.storage);
  if (::inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    s.length = sizeof(sockaddr_in6);
  }
  return s;
}

TransportResult send_via_tcp(std::string_view host_in, std::uint16_t port, std::string_view bytes,
                             const ProgressContext& progress, const TcpSendOptions& options) {
  const std::string host(trim(host_in));
  if (host.empty()) {
    return std::unexpected(transport_failure(code_device_unreachable, "no address was given for the machine"));
  }
  if (port == 0) return std::unexpected(transport_failure(code_device_unreachable, "port 0 is not an address"));

  auto addresses = options.resolve ? options.resolve(host, port) : resolve_with_system(host, port);
  if (!addresses) {
    return std::unexpected(transport_failure(
        code_device_unreachable,
        fmt::format("`{}` is not an address this computer can resolve ({})", host, addresses.error())));
  }
  if (addresses->empty()) {
    return std::unexpected(
        transport_failure(code_device_unreachable, fmt::format("`{}` resolved to no address", host)));
  }

  int last_error = 0;
  std::optional<Socket> connected;
  for (const auto& address : *addresses) {
    int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    Socket socket(fd);
    last_error = connect_within(fd, address, options.limits.tcp_connect);
    if (last_error == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      connected.emplace(std::exchange(socket.fd, -1));
      break;
    }
  }
  if (!connected) {
    return std::unexpected(transport_failure(
        code_device_unreachable,
        fmt::format("nothing answered at {}:{} within 5s ({}). Check the machine is powered on, on this network, and "
                    "that its LAN interface is enabled at the panel.",
                    host, port, std::strerror(last_error))));
  }
  const int fd = connected->fd;

  timeval write_limit = to_timeval(options.limits.tcp_write);
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write_limit, sizeof write_limit) != 0) {
    return std::unexpected(transport_failure(
        code_device_unreachable, fmt::format("could not arm the write timeout: {}", std::strerror(errno))));
  }

  // Where the system refuses the cap, the wait for the machine below still holds.
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);

  const std::uint64_t total = bytes.size();
  std::uint64_t sent = 0;
  // What the machine took of `written` bytes: all but those the socket still holds.
  auto taken_of = [&](std::uint64_t written) {
    auto left = not_taken(fd);
    return left && *left <= written ? written - *left : sent;
  };
  auto broke = [&](std::uint64_t count, std::string_view error) {
    return transport_failure(
        code_write_failed,
        fmt::format("the connection to {}:{} failed after {} of {} bytes ({}). Bytes already sent may be in the "
                    "machine's buffer — re-cut from the start on fresh film.",
                    host, port, count, total, error));
  };
  auto stopped = [&](std::uint64_t taken) {
    abandon(fd);
    return transport_failure(
        code_timeout,
        fmt::format("{}:{} stopped accepting data after {} of {} bytes and did not resume within 30s. Some of the job "
                    "may already be in the machine — re-cut from the start on fresh film rather than resuming.",
                    host, port, taken, total));
  };
  while (sent < total) {
    std::string_view chunk = bytes.substr(sent, chunk_size);
    std::size_t done = 0;
    while (done < chunk.size()) {
      // No-signal sends: a machine that closes early is a failed write, never a dead process.
      ssize_t n = ::send(fd, chunk.data() + done, chunk.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT)) {
        return std::unexpected(stopped(taken_of(sent + done)));
      }
      if (n <= 0) return std::unexpected(broke(sent, n == 0 ? "the connection took no bytes" : std::strerror(errno)));
      done += static_cast<std::size_t>(n);
    }
    sent += chunk.size();
    progress.report(sent);
  }

  // Written is not yet taken: the job is sent once the machine has taken its
  // last byte. It must go on taking within the write limit, as while writing.
  using clock = std::chrono::steady_clock;
  auto left = not_taken(fd);
  auto deadline = clock::now() + options.limits.tcp_write;
  while (left && *left > 0) {
    const std::uint64_t taken = total - std::min(*left, total);
    if (clock::now() >= deadline) return std::unexpected(stopped(taken));
    // Waits a moment, or less when the connection fails meanwhile.
    pollfd p{fd, 0, 0};
    int r = ::poll(&p, 1, static_cast<int>(taken_poll.count()));
    if (r > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) {
      int error = 0;
      socklen_t len = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      return std::unexpected(broke(taken, error != 0 ? std::strerror(error) : "the machine hung up"));
    }
    auto now_left = not_taken(fd);
    if (now_left && *now_left < *left) deadline = clock::now() + options.limits.tcp_write;
    left = now_left;
  }

  ::shutdown(fd, SHUT_WR);  // the machine sees the end of the job; a failure changes nothing

  // Read away what the machine answers, for a short while at most.
  timeval read_limit = to_timeval(options.limits.tcp_drain);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit) == 0) {
    auto started = std::chrono::steady_clock::now();
    char buf[drain_buffer];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (std::chrono::steady_clock::now() - started >= options.limits.tcp_drain) break;
    }
  }
  return TransportOutcome{"written", std::nullopt, sent};
}

}  // namespace zeft::transport
