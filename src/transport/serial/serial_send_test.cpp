/*
 * Runs send_via_serial against pseudo-terminals, whose master side plays the cutter. PortFixture
 * offers the slave side as the only listed port, so most tests need no entry in /dev. The tests
 * read the master to see what arrived, or leave it unread to stall the line, and replace the drain
 * and discard calls to bring about endings that are hard to get from a real line. Several then
 * send again on the same port, which shows whether the earlier send let go of it.
 */
#include "transport/serial/serial_send.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "lib/process.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;
using namespace std::chrono_literals;

namespace {

const SerialSettings k9600{9600, 8, Parity::none, 1, Flow::none};

// Fills the text with capital letters, beginning A, H, O, V, C. The steps of 7 repeat after 26
// bytes, and i / 253 shifts the cycle by one letter every 253 bytes. Chunks therefore start
// differently: byte 0 is "A" and byte 1024 is "W", so lost or swapped chunks show up.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 253) % 26);
  return s;
}

// Reads from the master side until `want` bytes arrived or `limit` passed.
std::string read_master(int fd, std::size_t want, std::chrono::milliseconds limit = 5000ms) {
  std::string got;
  // When time runs out the bytes read so far are returned, so callers have to check the length or
  // the content.
  auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 50 ms brings the loop back to its deadline even when nothing arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    if (n <= 0 && errno != EAGAIN && errno != EINTR) break;
  }
  return got;
}

// A serial port the tests can reach without writing into /dev: the pseudo-
// terminal's slave under its own /dev/pts name, offered as the only port.
struct PortFixture : ::testing::Test {
  test::PtyPair pty;
  SerialSendOptions options;
  std::string queue;
  void SetUp() override {
    zeft::prepare_process();
    ASSERT_TRUE(pty.ok());
    // The slave's path begins with /dev/, so it passes the name rule like a real port.
    queue = "com:" + pty.slave_path();
    // The lambda holds its own copy of the queue name, so options can be copied freely from test
    // to test.
    options.list_ports = [q = queue] { return std::vector<QueueDevice>{{q, "pts", "pts", std::nullopt}}; };
  }
  const std::string& path() const { return pty.slave_path(); }
};

// Builds the whole message of a refused open, including the ending that open_failure adds.
std::string open_text(const std::string& path, const SerialSettings& s, const std::string& error) {
  return path + " could not be opened at " + serial_settings_text(s) + " (" + error + "). Nothing was sent.";
}

}  // namespace

TEST(SerialSend, NameAndListingRefusals) {
  struct Case {
    const char* queue;
    std::string message;
  } cases[] = {
      {"com:COM3",
       "COM3 is not one of this computer's serial ports now. Check the cable is plugged in (a USB adapter's port "
       "disappears when it is unplugged, and may come back under another number) and choose the machine again in Cut "
       "→ Cutting Devices."},
      {"com:/dev/../dev/x", "that is not the name of a serial port on this computer"},
      {"COM3", "that is not the name of a serial port on this computer"},
      {"com:COM0", "that is not the name of a serial port on this computer"},
      {"  com:/dev/ttyUSB-zeft-unlisted-x  ",
       "/dev/ttyUSB-zeft-unlisted-x is not one of this computer's serial ports now. Check the cable is plugged in (a "
       "USB adapter's port disappears when it is unplugged, and may come back under another number) and choose the "
       "machine again in Cut → Cutting Devices."},
  };
  // No options are passed, so the real list of this computer is searched. "com:COM3" passes the
  // name rule and fails only there, while "COM3" fails earlier for want of the prefix. The padded
  // entry shows that outer blanks are dropped before the lookup.
  for (const auto& c : cases) {
    auto r = send_via_serial(c.queue, k9600, "x", ProgressContext{});
    ASSERT_FALSE(r) << c.queue;
    EXPECT_EQ(r.error(), transport_failure(code_device_unreachable, c.message)) << c.queue;
  }
}

TEST(SerialSend, OpenErrorsAreClassified) {
  const std::string busy =
      "/dev/x is open in another program — close the plotter's own cutting software or any terminal using it, then "
      "send again";
  const std::string gone =
      "/dev/x is not there any more — check the cable, and choose the machine again if the adapter came back under "
      "another number";
  const std::string denied =
      "/dev/x may not be opened by this user — on Linux a serial port belongs to the group “dialout”: add the user to "
      "it, sign out and in again, then send again";
  struct Case {
    int e;
    std::string reason;
  } cases[] = {
      {EBUSY, busy},   {EIO, busy},       {ENOENT, gone},
      {ESRCH, gone},   {ENXIO, gone},     {ENODEV, gone},
      {EACCES, denied}, {EPERM, denied},
      {ENOTTY, "/dev/x could not be opened at 9600 8-N-1 (Inappropriate ioctl for device)"},
      {EINVAL, "/dev/x could not be opened at 9600 8-N-1 (Invalid argument)"},
  };
  // Feeds the error numbers in directly, so no device has to fail. The last two rows reach the
  // default branch, which adds the settings and the system's text.
  for (const auto& c : cases) EXPECT_EQ(serial_open_reason(c.e, "/dev/x", k9600), c.reason) << c.e;
}

TEST(SerialSend, RealPortThroughTheDevLinkWritesTheWholeStream) {
  zeft::prepare_process();
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  test::DevLink link(pty.slave_path());
  if (!link.ok()) GTEST_SKIP() << "/dev is not writable here (the test needs root to link a port into /dev)";
  const std::string job = pattern(2500);
  // Reads on another thread because send_via_serial blocks until the job has been written and
  // drained.
  auto reader = std::async(std::launch::async, [&] { return read_master(pty.master(), job.size()); });
  test::ProgressLog progress;
  auto r = send_via_serial("com:" + link.path(), k9600, job, progress.context("abc", job.size()));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (TransportOutcome{"written", std::nullopt, 2500}));
  EXPECT_EQ(reader.get(), job);
  // Each value is a running total after a chunk, and the last step is the remaining 452 bytes.
  EXPECT_EQ(progress.values(), (std::vector<std::uint64_t>{1024, 2048, 2500}));
  termios back{};
  // The settings stay with the terminal after the send has closed its own descriptor, so they can
  // be read through the slave the pair holds.
  ASSERT_EQ(::tcgetattr(pty.kept_slave(), &back), 0);
  EXPECT_EQ(cfgetospeed(&back), B9600);
  EXPECT_EQ(back.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(back.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(back.c_oflag & OPOST, 0u);  // raw: no line-end translation
}

TEST_F(PortFixture, SettingsAreAppliedOrRefused) {
  struct Case {
    SerialSettings settings;
    const char* refused;  // what a pseudo-terminal cannot keep, or null when kept
  } cases[] = {
      {{19200, 8, Parity::none, 2, Flow::none}, nullptr},
      {{4800, 8, Parity::none, 1, Flow::xon_xoff}, nullptr},
      {{115200, 8, Parity::none, 1, Flow::rts_cts}, nullptr},
      {{9600, 7, Parity::none, 1, Flow::none}, "the line does not keep 7 data bits"},
      {{9600, 8, Parity::odd, 1, Flow::none}, "the line does not keep odd parity"},
      {{9600, 8, Parity::even, 1, Flow::none}, "the line does not keep even parity"},
      {{9601, 8, Parity::none, 1, Flow::none}, "9601 baud is not a speed this computer sets"},
  };
  // One pseudo-terminal serves all rows, so each row also relies on the one before having released
  // the port.
  for (const auto& c : cases) {
    SCOPED_TRACE(serial_settings_text(c.settings));
    // Three bytes fit the line's buffer, so they can be read after the send.
    auto r = send_via_serial(queue, c.settings, "abc", ProgressContext{}, options);
    // A refused send should deliver nothing, so a short wait is enough to see the line stay empty.
    std::string got = read_master(pty.master(), 3, c.refused ? 100ms : 2000ms);
    if (c.refused) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), transport_failure(code_device_unreachable, open_text(path(), c.settings, c.refused)));
      // The settings are checked before the first write, so not one byte may arrive.
      EXPECT_EQ(got, "");
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(got, "abc");
    termios back{};
    ASSERT_EQ(::tcgetattr(pty.kept_slave(), &back), 0);
    // Only three speeds occur among the rows that are accepted.
    EXPECT_EQ(cfgetospeed(&back), c.settings.baud == 19200 ? B19200 : c.settings.baud == 4800 ? B4800 : B115200);
    EXPECT_EQ((back.c_cflag & CSTOPB) != 0, c.settings.stop_bits == 2);
    EXPECT_EQ((back.c_cflag & CRTSCTS) != 0, c.settings.flow == Flow::rts_cts);
    EXPECT_EQ((back.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.settings.flow == Flow::xon_xoff);
  }
}

TEST_F(PortFixture, PeerThatStopsReadingTimesOutWithWholeChunks) {
  options.limits.serial_write = 500ms;
  // A mebibyte is more than the line holds while nobody reads, so the send is bound to stall
  // partway.
  const std::string job = pattern(1 << 20);
  auto started = std::chrono::steady_clock::now();
  auto r = send_via_serial(queue, k9600, job, ProgressContext{}, options);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, code_timeout);
  // The matches point into the error's message, which r keeps alive until the end of the test.
  std::smatch m;
  const std::regex re(
      R"((\S+) stopped taking data after (\d+) of 1048576 bytes and did not resume within 60s\. Usually the plotter's serial settings do not match 9600 8-N-1 — check speed and handshake on its panel\. Some of the job may already be in the machine: re-cut from the start on fresh film\.)");
  ASSERT_TRUE(std::regex_match(r.error().message, m, re)) << r.error().message;
  EXPECT_EQ(m[1].str(), path());
  auto sent = std::stoull(m[2].str());
  EXPECT_GT(sent, 0u);
  // The reported count ends on a chunk boundary even if part of the next chunk had been taken.
  EXPECT_EQ(sent % 1024, 0u);
  // The limit restarts with each accepted piece, so the send cannot end sooner than 500 ms after
  // it began.
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 5s);
}

TEST_F(PortFixture, SecondSendToABusyPortIsRefusedAndTheFirstArrivesUnmixed) {
  // Long enough for the second send to be refused before the stalled first one gives up.
  options.limits.serial_write = 10s;
  const std::string first = pattern(300 * 1024);
  // Nobody reads yet, so the first send fills the line and waits inside its write.
  auto sending = std::async(std::launch::async, [&] { return send_via_serial(queue, k9600, first, {}, options); });
  // The first send holds the port from when its first bytes reach the line (read here without taking them).
  pollfd line{pty.master(), POLLIN, 0};
  ASSERT_EQ(::poll(&line, 1, 60'000), 1) << "the first send wrote nothing to the port within 60 s";
  // "#" does not occur in the letters of pattern, so a single stray byte would spoil the
  // comparison below.
  auto second = send_via_serial(queue, k9600, std::string(5000, '#'), ProgressContext{}, options);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            transport_failure(code_device_unreachable,
                              path() + " is open in another program — close the plotter's own cutting software or "
                                       "any terminal using it, then send again. Nothing was sent."));
  // Reading has to begin before the wait on the first send, which can finish only once the line is
  // emptied.
  std::string got = read_master(pty.master(), first.size(), 10s);
  auto r = sending.get();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(got.size(), first.size());
  // Compared inside EXPECT_TRUE so that a failure does not print 300 KiB of text twice.
  EXPECT_TRUE(got == first) << "the first stream arrived changed";
}

TEST_F(PortFixture, DrainFailureIsReported) {
  // The replaced drain returns an error number as its result, and that number must come back as
  // text in the message.
  options.line.drain = [](int) { return EIO; };
  auto r = send_via_serial(queue, k9600, "abc", ProgressContext{}, options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), transport_failure(code_write_failed, "the last bytes did not leave " + path() +
                                                                " (Input/output error) — the end of the job may be "
                                                                "missing; re-cut it"));
}

// Calls `act` at the first progress report, i.e. once the first chunk is written.
struct OnFirstProgress final : zeft::EventSink {
  std::function<void()> act;
  std::expected<void, std::string> emit(std::string_view, const zeft::Json&) override {
    // The exchange empties act before calling it, so later reports find nothing to run.
    if (act) std::exchange(act, nullptr)();
    return {};
  }
};

TEST_F(PortFixture, EveryFailureDiscardsTheQueuedOutputBeforeClosing) {
  struct Case {
    const char* what;
    std::size_t bytes;
    // Sets up the failure, either by changing the options or by giving the sink something to do.
    std::function<void(SerialSendOptions&, OnFirstProgress&)> arrange;
    std::string_view code;
  };
  // The peer reads nothing while a send runs; the hang-up comes last.
  const std::vector<Case> cases = {
      {"drain failure", 3, [](SerialSendOptions& o, OnFirstProgress&) { o.line.drain = [](int) { return EIO; }; },
       code_write_failed},
      {"write time-out", 1 << 20, [](SerialSendOptions& o, OnFirstProgress&) { o.limits.serial_write = 300ms; },
       code_timeout},
      {"write failure", 4096,
       [this](SerialSendOptions&, OnFirstProgress& sink) { sink.act = [this] { pty.close_master(); }; },
       code_write_failed},
  };
  // The third case closes the master after the first of four chunks, so a later write fails. The
  // cases share one pseudo-terminal, which has no reader's side left after that.
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one case's limits and calls out of the next.
    SerialSendOptions o = options;
    OnFirstProgress sink;
    c.arrange(o, sink);
    auto discarded = std::make_shared<std::atomic<int>>(0);
    // Counts the calls and still empties the line as the default would.
    o.line.discard = [discarded](int fd) {
      ++*discarded;
      ::tcflush(fd, TCOFLUSH);
    };
    ProgressContext progress;
    progress.events = &sink;
    auto r = send_via_serial(queue, k9600, pattern(c.bytes), progress, o);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().code, c.code) << c.what << ": " << r.error().message;
    // Exactly one call: the failure paths neither skip the discard nor repeat it.
    EXPECT_EQ(discarded->load(), 1) << c.what;
    // Asks for 2 MiB, more than the largest job, so it reads until its time is up and leaves
    // nothing for the next case. After the hang-up there is no master to read.
    if (pty.master() >= 0) read_master(pty.master(), std::size_t{2} << 20, 500ms);  // empty the line
  }
}

TEST_F(PortFixture, DrainTimeOutDiscardsTheTailAndClosesThePort) {
  // A line held by XOFF: the drain returns only once the unsent output is discarded.
  struct Held {
    std::mutex m;
    std::condition_variable cv;
    bool discarded = false;
  };
  auto held = std::make_shared<Held>();
  // Ends the first wait quickly. The discard then frees the drain, so the second wait succeeds and
  // the thread is joined before the send returns.
  options.limits.serial_drain = 100ms;
  options.line.drain = [held](int) {
    std::unique_lock lock(held->m);
    // Waiting on the flag also covers a discard that comes before the drain has begun to wait.
    held->cv.wait(lock, [&] { return held->discarded; });
    // Success is returned here, yet the send must still report a time-out because the tail was
    // thrown away.
    return 0;
  };
  options.line.discard = [held](int) {
    std::lock_guard lock(held->m);
    held->discarded = true;
    held->cv.notify_all();
  };
  auto r = send_via_serial(queue, k9600, "abc", ProgressContext{}, options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), transport_failure(code_timeout, "the whole job was handed to " + path() +
                                                           " but its last bytes did not leave within 60s — the "
                                                           "machine is holding the line. The end of the job may be "
                                                           "missing; re-cut it."));
  EXPECT_TRUE(held->discarded);
  // The port was closed: the next send takes it at once.
  SerialSendOptions plain;
  // Only the list is taken over; the limits and the line calls are the defaults again.
  plain.list_ports = options.list_ports;
  auto next = send_via_serial(queue, k9600, "def", ProgressContext{}, plain);
  EXPECT_TRUE(next) << next.error().message;
}

TEST_F(PortFixture, DrainThatNeverReturnsKeepsThePortLocked) {
  auto release = std::make_shared<std::promise<void>>();
  // A shared future can be copied, which std::function requires of the lambda that holds it.
  auto released = release->get_future().share();
  options.limits.serial_drain = 100ms;
  // With both limits short the send gives up after about 200 ms and leaves the drain thread
  // running on its own.
  options.limits.serial_drain_release = 100ms;
  options.line.drain = [released](int) {
    released.wait();
    return 0;
  };
  // Does nothing, so the drain stays blocked even after the send has tried to free it.
  options.line.discard = [](int) {};
  auto r = send_via_serial(queue, k9600, "abc", ProgressContext{}, options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, code_timeout);
  SerialSendOptions plain;
  plain.list_ports = options.list_ports;
  // The abandoned thread still holds the port and with it the lock, so a send from this same
  // process is turned away like one from another program.
  auto blocked = send_via_serial(queue, k9600, "def", ProgressContext{}, plain);
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().message.find("is open in another program"), std::string::npos);
  // Lets the drain return; the thread then drops the last hold on the port.
  release->set_value();
  // Once the drain call returns, the port closes and can be taken again.
  for (int i = 0; i < 100; ++i) {
    // The thread ends at a moment the test cannot wait for directly, so it tries again every 10
    // ms, up to 100 times.
    std::this_thread::sleep_for(10ms);
    // Refusals are expected until the port has closed, and the first accepted send ends the test.
    if (send_via_serial(queue, k9600, "ghi", ProgressContext{}, plain)) return;
  }
  FAIL() << "the port stayed locked after the drain call returned";
}
