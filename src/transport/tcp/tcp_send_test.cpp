/*
 * Runs the TCP send against real loopback sockets. A listener thread accepts one connection and
 * hands it to a function that plays the machine, while the test thread makes the blocking send and
 * then checks the result, its text and what arrived. Promises carry data and permission to finish
 * between the two threads. Whatever that function captures by reference is declared before the
 * listener, whose destructor joins the thread, so the captures outlive it.
 */
#include "transport/tcp/tcp_send.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "lib/process.hpp"
#include "test_support/loopback_port.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;
using namespace std::chrono_literals;

namespace {

// The product alone repeats every 256 bytes, which would make all 8192-byte chunks equal. Adding
// one more per 509 bytes makes neighbouring chunks differ, so a lost or swapped chunk shows. Byte
// 1 is 131, byte 2 is 262 & 255 = 6.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 509) & 0xFF);
  return s;
}

// A loopback listener on a free port; `serve` runs on its own thread with the
// accepted connection and is joined when the listener goes.
class Listener {
 public:
  explicit Listener(std::function<void(int)> serve, int receive_buffer = 0, bool listen_now = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listening, because the accepted connection inherits the size and the window is
    // agreed during the handshake.
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    port_ = zeft::test::bind_loopback(fd_);
    // A bound port without a listener refuses connections; no thread starts, hence the joinable
    // check in the destructor.
    if (!listen_now) return;
    ::listen(fd_, 4);
    thread_ = std::thread([this, serve = std::move(serve)] {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // Accept fails when the destructor shuts the socket down before anyone has connected.
      if (c < 0) return;
      serve(c);
      ::close(c);
    });
  }
  // The shutdown wakes a thread still waiting in accept. The join comes before the close so that
  // the thread does not use a closed descriptor. Once a connection is accepted the join waits for
  // the serve function, which must therefore be able to end.
  ~Listener() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Ends when the sender shuts down its writing side, even though the connection is still open for
// an answer. An error ends it too, with the bytes read so far.
std::string read_to_end(int fd) {
  std::string got;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Ignores the host and port it is asked for, so the listed addresses must already carry the port.
Resolver only(std::vector<SocketAddress> list) {
  return [list](const std::string&, std::uint16_t) -> std::expected<std::vector<SocketAddress>, std::string> {
    return list;
  };
}

struct Tcp : ::testing::Test {
  void SetUp() override { zeft::prepare_process(); }
};

}  // namespace

// 20000 bytes make two chunks of 8192 and one of 3616, and progress reports the running total
// after each. The blanks around the host must be trimmed for it to resolve.
TEST_F(Tcp, WholeStreamArrivesWithProgressPerChunk) {
  std::promise<std::string> received;
  Listener listener([&](int c) { received.set_value(read_to_end(c)); });
  const std::string job = pattern(20000);
  test::ProgressLog progress;
  auto r = send_via_tcp(" 127.0.0.1 ", listener.port(), job, progress.context("d1", job.size()));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (TransportOutcome{"written", std::nullopt, 20000}));
  EXPECT_EQ(received.get_future().get(), job);
  EXPECT_EQ(progress.values(), (std::vector<std::uint64_t>{8192, 16384, 20000}));
}

TEST_F(Tcp, RefusedBeforeConnecting) {
  struct Case {
    const char* host;
    std::uint16_t port;
    const char* message;
  } cases[] = {
      {"", 9100, "no address was given for the machine"},
      {"  \t ", 9100, "no address was given for the machine"},
      {"127.0.0.1", 0, "port 0 is not an address"},
  };
  for (const auto& c : cases) {
    TcpSendOptions options;
    // Fails the test when called: a blank host or port 0 has to be turned away before any lookup.
    options.resolve = [](const std::string&, std::uint16_t) -> std::expected<std::vector<SocketAddress>, std::string> {
      ADD_FAILURE() << "resolved although refused";
      return std::vector<SocketAddress>{};
    };
    auto r = send_via_tcp(c.host, c.port, "x", ProgressContext{}, options);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), transport_failure(code_device_unreachable, c.message));
  }
}

TEST_F(Tcp, ResolutionTexts) {
  TcpSendOptions failing;
  std::string asked;
  failing.resolve = [&](const std::string& host, std::uint16_t) -> std::expected<std::vector<SocketAddress>, std::string> {
    asked = host;
    return std::unexpected(std::string("Name or service not known"));
  };
  auto r = send_via_tcp("  plotter.shop.invalid ", 9100, "x", ProgressContext{}, failing);
  ASSERT_FALSE(r);
  // The resolver gets the trimmed host, the same text the message quotes.
  EXPECT_EQ(asked, "plotter.shop.invalid");
  EXPECT_EQ(r.error(), transport_failure(code_device_unreachable,
                                         "`plotter.shop.invalid` is not an address this computer can resolve (Name or "
                                         "service not known)"));
  TcpSendOptions empty;
  // A lookup that succeeds with no addresses has its own message, apart from a failed lookup.
  empty.resolve = only({});
  r = send_via_tcp("plotter", 9100, "x", ProgressContext{}, empty);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), transport_failure(code_device_unreachable, "`plotter` resolved to no address"));
}

TEST_F(Tcp, ClosedPortNamesTheLastError) {
  std::uint16_t port = 0;
  { Listener bound([](int) {}, 0, false); port = bound.port(); }  // bound, never listening, then closed
  auto r = send_via_tcp(" 127.0.0.1 ", port, "x", ProgressContext{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            transport_failure(code_device_unreachable,
                              "nothing answered at 127.0.0.1:" + std::to_string(port) +
                                  " within 5s (Connection refused). Check the machine is powered on, on this network, "
                                  "and that its LAN interface is enabled at the panel."));
}

TEST_F(Tcp, SecondAddressConnectsWhenTheFirstDoesNotListen) {
  std::promise<std::string> received;
  Listener listener([&](int c) { received.set_value(read_to_end(c)); });
  TcpSendOptions options;
  // The listener's socket is IPv4 only, so the attempt on ::1 fails and the loop goes on to the
  // second address; the first error does not reach the result.
  options.resolve = only({numeric_address("::1", listener.port()), numeric_address("127.0.0.1", listener.port())});
  auto r = send_via_tcp("plotter", listener.port(), "PA;PU0,0;", ProgressContext{}, options);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(received.get_future().get(), "PA;PU0,0;");
}

// A plotter that takes some of the job and then stops reading, with a small
// buffer of its own: the send fails as a time-out once the write limit passes
// without progress, naming what the machine took, which is exactly what
// reached it; the rest is thrown away, not delivered later.
TEST_F(Tcp, StalledPlotterFailsInTimeWithTheCountItTook) {
  struct Case {
    const char* what;
    std::size_t job;
    // Bytes the machine reads before it stalls.
    std::size_t reads;
  } cases[] = {
      {"a job larger than the buffers stalls while it is written", 181217, 1024},
      {"a job the buffers would hold stalls at its end", 12000, 1024},
      {"a machine that reads nothing", 64 << 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::promise<void> done;
    auto finished = done.get_future().share();
    std::promise<std::size_t> reached;
    Listener listener(
        [&](int conn) {
          std::size_t got = 0;
          char buf[4096];
          while (got < c.reads) {
            ssize_t n = ::recv(conn, buf, std::min(sizeof buf, c.reads - got), 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
          }
          // Keeps the connection open but unread until the send has returned. Closing here would
          // make the failure a broken connection instead of a time-out.
          finished.wait();
          // Then everything that reached this side, until the connection ends.
          for (;;) {
            ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            // The reset from the abandoned send ends this loop, after the bytes already queued on
            // this side have been read.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
          }
          reached.set_value(got);
        },
        4096);
    TcpSendOptions options;
    options.limits.tcp_write = 500ms;
    const std::string job = pattern(c.job);
    auto started = std::chrono::steady_clock::now();
    auto r = send_via_tcp("127.0.0.1", listener.port(), job, ProgressContext{}, options);
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Must come before anything that can leave the loop body: the listener's destructor joins a
    // thread that waits for this.
    done.set_value();
    if (r) {
      ADD_FAILURE() << "reported as sent: " << r->delivery << ", " << r->bytes_written << " bytes in " << took << " s";
      continue;
    }
    EXPECT_EQ(r.error().code, code_timeout) << r.error().message;
    std::smatch m;
    const std::regex re("127\\.0\\.0\\.1:" + std::to_string(listener.port()) + " stopped accepting data after (\\d+) of " +
                        std::to_string(c.job) +
                        " bytes and did not resume within 30s\\. Some of the job may already be in the machine — re-cut "
                        "from the start on fresh film rather than resuming\\.");
    ASSERT_TRUE(std::regex_match(r.error().message, m, re)) << r.error().message;
    const std::size_t taken = std::stoull(m[1].str());
    // What the machine read was acknowledged, so the count cannot be lower; bytes resting in its
    // receive buffer can make it higher.
    EXPECT_GE(taken, c.reads);
    EXPECT_LT(taken, c.job);
    // Equal only if the unacknowledged bytes were discarded: any delivered after the failure would
    // raise the number that reached the machine.
    EXPECT_EQ(reached.get_future().get(), taken);
    // The limit restarts whenever the machine takes more, so the send lasts at least one full
    // limit and may last longer.
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 10.0);
  }
}

// The same job to a machine that takes it all is sent whole.
TEST_F(Tcp, ReaderThatTakesEverythingGetsTheWholeJob) {
  std::promise<std::string> received;
  Listener listener([&](int c) { received.set_value(read_to_end(c)); }, 4096);
  TcpSendOptions options;
  // Same buffer and limit as in the stalled case. The limit bounds a pause, not the whole send.
  options.limits.tcp_write = 500ms;
  const std::string job = pattern(181217);
  test::ProgressLog progress;
  auto r = send_via_tcp("127.0.0.1", listener.port(), job, progress.context("d1", job.size()), options);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (TransportOutcome{"written", std::nullopt, 181217}));
  EXPECT_EQ(received.get_future().get(), job);
  // 22 whole chunks make 180224 bytes, and the remaining 993 are the 23rd report.
  EXPECT_EQ(progress.values().size(), 23u);
  EXPECT_EQ(progress.values().back(), 181217u);
}

TEST_F(Tcp, ResetAfterEightKibIsAFailedWriteAndTheProcessLives) {
  Listener listener(
      [](int c) {
        std::string got;
        char buf[8192];
        while (got.size() < 8192) {
          // Asks only for what is missing, so exactly 8192 bytes are read before the reset.
          ssize_t n = ::recv(c, buf, 8192 - got.size(), 0);
          if (n <= 0) break;
          got.append(buf, static_cast<std::size_t>(n));
        }
        // With a linger time of zero, the listener's close sends a reset instead of an orderly
        // end.
        linger hard{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      },
      4096);
  // 64 MiB is far more than the buffers hold, so the reset arrives while the job is still being
  // written.
  const std::string job(64 << 20, 'y');
  auto r = send_via_tcp("127.0.0.1", listener.port(), job, ProgressContext{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, code_write_failed);
  std::smatch m;
  // Which of the two errors appears depends on whether the send meets the reset itself or an
  // already closed connection.
  const std::regex re("the connection to 127\\.0\\.0\\.1:" + std::to_string(listener.port()) +
                      " failed after (\\d+) of 67108864 bytes \\((Connection reset by peer|Broken pipe)\\)\\. Bytes "
                      "already sent may be in the machine's buffer — re-cut from the start on fresh film\\.");
  ASSERT_TRUE(std::regex_match(r.error().message, m, re)) << r.error().message;
  // A failed write counts whole chunks only: a break partway through the fifth chunk reports
  // 32768.
  EXPECT_EQ(std::stoull(m[1].str()) % 8192, 0u);
}

TEST_F(Tcp, MachineThatAnswersAndClosesFinishesAtOnce) {
  Listener listener([](int c) {
    // Returns at the end of the job; the answer and the close follow, so the sender reads three
    // bytes, then the end, without waiting for its drain limit.
    read_to_end(c);
    ::send(c, "OK\n", 3, MSG_NOSIGNAL);
  });
  auto started = std::chrono::steady_clock::now();
  auto r = send_via_tcp("127.0.0.1", listener.port(), pattern(1000), ProgressContext{});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST_F(Tcp, MachineThatKeepsTheConnectionOpenFinishesAfterTheDrainLimit) {
  // Two limits show that the wait follows the option. As a timeval, 200 ms is all microseconds and
  // 2000 ms all seconds, so both fields are exercised.
  for (auto limit : {200ms, 2000ms}) {
    SCOPED_TRACE(limit.count());
    std::promise<void> done;
    auto finished = done.get_future();
    Listener listener([&](int c) {
      read_to_end(c);
      // Sends nothing and stays open, so the sender's read times out, which still counts as a
      // successful send.
      finished.wait();
    });
    TcpSendOptions options;
    options.limits.tcp_drain = limit;
    auto started = std::chrono::steady_clock::now();
    auto r = send_via_tcp("127.0.0.1", listener.port(), pattern(100), ProgressContext{}, options);
    auto took = std::chrono::steady_clock::now() - started;
    // Released before the assertion, which may return and leave the listener joining a waiting
    // thread.
    done.set_value();
    ASSERT_TRUE(r) << r.error().message;
    // Leaves 20 ms for timer rounding.
    EXPECT_GE(took, limit - 20ms);
    EXPECT_LT(took, limit + 1s);
  }
}
