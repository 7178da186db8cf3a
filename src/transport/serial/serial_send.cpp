/*
 * Sends one job to a serial port and reports either the bytes written or a failure with advice for
 * the user. send_via_serial checks the name and the current list, then open_port locks the port,
 * applies the line settings and reads them back. The job goes out in chunks, each write waiting in
 * poll under a deadline. A separate thread then waits for the output to leave, because that call
 * has no time limit. Sender and thread share the port and a DrainOutcome, and the port closes when
 * the last of them lets go.
 */
#include "transport/serial/serial_send.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include "transport/serial/serial_port_list.hpp"
#include "transport/serial/serial_port_name.hpp"

namespace zeft::transport {

namespace {

// Also the step in which progress and the byte counts in error texts advance.
constexpr std::size_t chunk_size = 1024;

// The open port. Closing it ends the exclusive mode and the lock; it closes
// when both the sender and a drain thread still waiting have let go of it.
struct SerialPort {
  // A negative value means the open failed, and the destructor then has nothing to undo.
  int fd = -1;
  ~SerialPort() {
    if (fd >= 0) {
      ::ioctl(fd, TIOCNXCL);
      ::close(fd);
    }
  }
};

struct SpeedEntry {
  std::uint32_t baud;
  speed_t code;
};

// A speed_t is a code of the terminal interface and not the rate itself, so each rate has to be
// paired with its constant.
constexpr std::array<SpeedEntry, 30> speeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// Gives nothing for a rate outside the table, such as 9601; there is no rounding to a neighbour.
std::optional<speed_t> speed_code(std::uint32_t baud) {
  for (const auto& s : speeds) {
    if (s.baud == baud) return s.code;
  }
  return std::nullopt;
}

// Any value other than 5, 6 or 7 gives eight bits.
tcflag_t size_flag(int data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Names each setting that differs between what was asked and what the line reports, or returns an
// empty string when all agree. A line that drops both 7 data bits and odd parity gives "the line
// does not keep 7 data bits, odd parity".
std::string not_kept(const termios& want, const termios& got, const SerialSettings& s) {
  std::vector<std::string> missing;
  if (cfgetospeed(&got) != cfgetospeed(&want) || cfgetispeed(&got) != cfgetispeed(&want)) {
    missing.push_back(fmt::format("{} baud", s.baud));
  }
  if ((got.c_cflag & CSIZE) != (want.c_cflag & CSIZE)) missing.push_back(fmt::format("{} data bits", s.data_bits));
  // Both bits are compared together, so a line that keeps parity on but turns odd into even is
  // noticed too.
  if ((got.c_cflag & (PARENB | PARODD)) != (want.c_cflag & (PARENB | PARODD))) {
    missing.push_back(s.parity == Parity::odd ? "odd parity" : s.parity == Parity::even ? "even parity" : "no parity");
  }
  if ((got.c_cflag & CSTOPB) != (want.c_cflag & CSTOPB)) missing.push_back(fmt::format("{} stop bits", s.stop_bits));
  if ((got.c_cflag & CRTSCTS) != (want.c_cflag & CRTSCTS)) {
    missing.push_back(s.flow == Flow::rts_cts ? "RTS/CTS" : "no RTS/CTS");
  }
  if ((got.c_iflag & (IXON | IXOFF)) != (want.c_iflag & (IXON | IXOFF))) {
    missing.push_back(s.flow == Flow::xon_xoff ? "XON/XOFF" : "no XON/XOFF");
  }
  if (missing.empty()) return {};
  std::string text = "the line does not keep ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i) text += ", ";
    text += missing[i];
  }
  return text;
}

TransportFailure open_failure(std::string reason) {
  return transport_failure(code_device_unreachable, reason + ". Nothing was sent.");
}

TransportFailure other_open_failure(std::string_view path, const SerialSettings& s, std::string_view error) {
  return open_failure(fmt::format("{} could not be opened at {} ({})", path, serial_settings_text(s), error));
}

// Opens the port for this send alone and applies the settings.
std::expected<std::shared_ptr<SerialPort>, TransportFailure> open_port(const std::string& path,
                                                                       const SerialSettings& s) {
  // Made before the open, so that each early return below closes the descriptor through the
  // destructor.
  auto port = std::make_shared<SerialPort>();
  // O_NONBLOCK keeps the open from waiting for a carrier signal and lets a write return at once
  // when the line is full. O_NOCTTY stops the port from becoming the process's controlling
  // terminal, and O_CLOEXEC keeps a program started meanwhile from inheriting it.
  port->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (port->fd < 0) return std::unexpected(open_failure(serial_open_reason(errno, path, s)));
  // Two sends to one port would mix their bytes into one cut: the lock keeps
  // out every other send (root included), the exclusive mode every other
  // program that is not root.
  if (::flock(port->fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere is turned into EBUSY so that the user reads the "open in another
    // program" text. The lock belongs to this one open of the device, so two sends within the same
    // process shut each other out as well.
    int e = errno == EWOULDBLOCK ? EBUSY : errno;
    return std::unexpected(open_failure(serial_open_reason(e, path, s)));
  }
  termios tio{};
  if (::tcgetattr(port->fd, &tio) != 0) return std::unexpected(other_open_failure(path, s, std::strerror(errno)));
  ::ioctl(port->fd, TIOCEXCL);
  auto speed = speed_code(s.baud);
  if (!speed) {
    return std::unexpected(other_open_failure(path, s, fmt::format("{} baud is not a speed this computer sets", s.baud)));
  }
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, *speed);
  ::cfsetospeed(&tio, *speed);
  // The size is a field of several bits, not a switch: adding CS7 to a field that still held CS8
  // would leave CS8. It is cleared first for that reason.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL makes the line ignore the modem's carrier signal, so a cable without that wire still
  // works.
  tio.c_cflag |= size_flag(s.data_bits) | CLOCAL | CREAD;
  if (s.parity != Parity::none) tio.c_cflag |= PARENB;
  if (s.parity == Parity::odd) tio.c_cflag |= PARODD;
  if (s.stop_bits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.flow == Flow::xon_xoff) tio.c_iflag |= IXON | IXOFF;
  if (s.flow == Flow::rts_cts) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(port->fd, TCSANOW, &tio) != 0) {
    return std::unexpected(other_open_failure(path, s, std::strerror(errno)));
  }
  // tcsetattr reports success when it could make at least one of the changes, so only reading the
  // settings back shows whether all of them took hold.
  termios back{};
  if (::tcgetattr(port->fd, &back) != 0) return std::unexpected(other_open_failure(path, s, std::strerror(errno)));
  if (auto missing = not_kept(tio, back, s); !missing.empty()) {
    return std::unexpected(other_open_failure(path, s, missing));
  }
  return port;
}

// The drain thread's answer, shared with the sender.
struct DrainOutcome {
  // Guards result, which the drain thread writes and the sender waits for.
  std::mutex mutex;
  std::condition_variable done;
  std::optional<int> result;  // 0 or the failure's errno

  // True once the answer is there, false when the limit passes first. The condition is tested
  // before sleeping, so an answer that came early is not missed.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return done.wait_for(lock, limit, [&] { return result.has_value(); });
  }
};

}  // namespace

// Groups the error numbers by what the user can do: free the port, check the cable or get the
// right to open it. Any other number gives the system's own text along with the settings.
std::string serial_open_reason(int e, std::string_view path, const SerialSettings& settings) {
  switch (e) {
    case EBUSY:
    case EIO:
      return fmt::format(
          "{} is open in another program — close the plotter's own cutting software or any terminal using it, then "
          "send again",
          path);
    case ENOENT:
    case ESRCH:
    case ENXIO:
    case ENODEV:
      return fmt::format(
          "{} is not there any more — check the cable, and choose the machine again if the adapter came back under "
          "another number",
          path);
    case EACCES:
    case EPERM:
      return fmt::format(
          "{} may not be opened by this user — on Linux a serial port belongs to the group “dialout”: add the user to "
          "it, sign out and in again, then send again",
          path);
    default:
      return fmt::format("{} could not be opened at {} ({})", path, serial_settings_text(settings), std::strerror(e));
  }
}

TransportResult send_via_serial(std::string_view queue_in, const SerialSettings& settings, std::string_view bytes,
                                const ProgressContext& progress, const SerialSendOptions& options) {
  // Only the view is narrowed; the trimmed text is what gets compared with the list below.
  std::string_view queue = queue_in;
  while (!queue.empty() && std::isspace(static_cast<unsigned char>(queue.front()))) queue.remove_prefix(1);
  while (!queue.empty() && std::isspace(static_cast<unsigned char>(queue.back()))) queue.remove_suffix(1);
  // The prefix test comes first, so the text has at least four characters when substr(4) runs.
  if (!queue.starts_with("com:") || !is_serial_port_name(queue.substr(4))) {
    return std::unexpected(
        transport_failure(code_device_unreachable, "that is not the name of a serial port on this computer"));
  }
  // Opening needs a text that ends in a zero byte, which a view does not promise.
  const std::string path(queue.substr(4));

  auto ports = options.list_ports ? options.list_ports() : list_serial_ports();
  // The match is on the exact entry, so an adapter listed under its by-id name is not found under
  // its ttyUSB name.
  if (std::none_of(ports.begin(), ports.end(), [&](const QueueDevice& d) { return d.queue == queue; })) {
    return std::unexpected(transport_failure(
        code_device_unreachable,
        fmt::format("{} is not one of this computer's serial ports now. Check the cable is plugged in (a USB "
                    "adapter's port disappears when it is unplugged, and may come back under another number) and "
                    "choose the machine again in Cut → Cutting Devices.",
                    path)));
  }

  auto opened = open_port(path, settings);
  if (!opened) return std::unexpected(opened.error());
  std::shared_ptr<SerialPort> port = std::move(*opened);

  // Raises DTR to tell the machine that this end is ready. The results of these calls are not
  // looked at, so a line without modem signals can still be used.
  int lines = TIOCM_DTR;
  ::ioctl(port->fd, TIOCMBIS, &lines);
  // With RTS/CTS handshake the driver works RTS itself; otherwise it is raised once and left so.
  if (settings.flow != Flow::rts_cts) {
    lines = TIOCM_RTS;
    ::ioctl(port->fd, TIOCMBIS, &lines);
  }

  using clock = std::chrono::steady_clock;
  const std::uint64_t total = bytes.size();
  // Counts whole chunks only: if the port stops after 1500 bytes, the message says 1024.
  std::uint64_t sent = 0;
  // Every failure throws away the output the port still holds before it
  // closes: were the machine to take it later, the rest of this job would be
  // cut onto the next film after the operator re-cut it.
  auto discard = options.line.discard ? options.line.discard : [](int fd) { ::tcflush(fd, TCOFLUSH); };
  // Captures by reference, so the message shows the count as it stands when the failure happens.
  auto stopped = [&] {
    discard(port->fd);
    return transport_failure(
        code_timeout,
        fmt::format("{} stopped taking data after {} of {} bytes and did not resume within 60s. Usually the "
                    "plotter's serial settings do not match {} — check speed and handshake on its panel. Some of the "
                    "job may already be in the machine: re-cut from the start on fresh film.",
                    path, sent, total, serial_settings_text(settings)));
  };
  auto failed = [&](std::string_view error) {
    discard(port->fd);
    return transport_failure(
        code_write_failed,
        fmt::format("writing to {} failed after {} of {} bytes ({}). Bytes already sent may be in the machine's "
                    "buffer — re-cut from the start on fresh film.",
                    path, sent, total, error));
  };

  // An empty job skips the loop and goes straight to the drain.
  while (sent < total) {
    // The last chunk is shorter: 2500 bytes go out as 1024, 1024 and 452.
    std::string_view chunk = bytes.substr(sent, chunk_size);
    std::size_t done = 0;
    auto deadline = clock::now() + options.limits.serial_write;
    while (done < chunk.size()) {
      auto now = clock::now();
      if (now >= deadline) return std::unexpected(stopped());
      // Rounds up, because 0.4 ms cut down to 0 would make poll return at once and the loop spin
      // until the deadline.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      pollfd p{port->fd, POLLOUT, 0};
      int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(failed(std::strerror(errno)));
      }
      if (r == 0) continue;  // the deadline is checked above
      // The port may take fewer bytes than offered; done marks where the next attempt goes on.
      ssize_t n = ::write(port->fd, chunk.data() + done, chunk.size() - done);
      if (n < 0) {
        // These errors mean "try again". The deadline is not renewed, so repeated refusals still
        // end in the time-out.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return std::unexpected(failed(std::strerror(errno)));
      }
      // Going on here would renew the deadline without any progress, and the loop might never end.
      if (n == 0) return std::unexpected(failed("the port took no bytes"));
      done += static_cast<std::size_t>(n);
      // Each accepted piece starts the limit afresh. It bounds the silence of the machine and not
      // the length of the job.
      deadline = clock::now() + options.limits.serial_write;
    }
    sent += chunk.size();
    progress.report(sent);
  }

  // errno is separate for each thread, so the drain thread has to pick it up and hand it over as a
  // number.
  auto drain = options.line.drain ? options.line.drain : [](int fd) { return ::tcdrain(fd) == 0 ? 0 : errno; };
  auto outcome = std::make_shared<DrainOutcome>();
  // The captures are copies because the thread may outlive this call; its copy of port then keeps
  // the descriptor open.
  std::thread drainer([port, outcome, drain] {
    int r = drain(port->fd);
    std::lock_guard lock(outcome->mutex);
    outcome->result = r;
    outcome->done.notify_all();
  });

  if (!outcome->wait_for(options.limits.serial_drain)) {
    // Held by XOFF or CTS. Throw the unsent tail away so the drain call returns
    // and the port closes.
    discard(port->fd);
    // The second wait decides whether the thread can be joined. Whatever it answers now, the send
    // counts as timed out, since the tail was thrown away.
    if (outcome->wait_for(options.limits.serial_drain_release)) {
      drainer.join();
    } else {
      drainer.detach();  // it keeps the port (and its lock) until the call returns
    }
    return std::unexpected(transport_failure(
        code_timeout, fmt::format("the whole job was handed to {} but its last bytes did not leave within 60s — the "
                                  "machine is holding the line. The end of the job may be missing; re-cut it.",
                                  path)));
  }
  drainer.join();
  // After the join no other thread writes result, so it is read without the mutex.
  if (*outcome->result != 0) {
    discard(port->fd);
    return std::unexpected(transport_failure(
        code_write_failed, fmt::format("the last bytes did not leave {} ({}) — the end of the job may be missing; "
                                       "re-cut it",
                                       path, std::strerror(*outcome->result))));
  }
  // Reached only when the loop has finished, so sent equals the size of the job.
  return TransportOutcome{"written", std::nullopt, sent};
}

}  // namespace zeft::transport
