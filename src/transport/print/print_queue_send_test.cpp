/*
 * Tests the sending path in two ways. The first group puts small shell scripts in place of
 * `lpstat` and `lp`, so arguments, input, answers and hangs can be set exactly. The second group
 * runs a private CUPS server and a loopback listener in the plotter's place, which shows what
 * arrives at the far end of a real queue. Both prepare the process first and mostly leave out the
 * serial ports, so the machine's own devices do not affect the lookup.
 */
#include "transport/print/print_queue_send.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "lib/process.hpp"
#include "transport/print/cups_test_server.hpp"
#include "test_support/loopback_port.hpp"
#include "transport/print/fake_tools.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;
using namespace std::chrono_literals;

namespace {

// One queue in the form `lpstat -v` prints, so that the lookup finds Plotter_A and the test gets
// as far as `lp`.
const std::string fake_lpstat = "echo 'device for Plotter_A: usb://Graphtec/CE6000-60?serial=GR123'";

// An empty function would mean the real port listing, so this supplies one that returns an empty
// list.
PrintQueueOptions no_serial() {
  PrintQueueOptions o;
  o.list_serial = [] { return std::vector<QueueDevice>{}; };
  return o;
}

// Gives each test a working `lpstat` but no `lp`; a test that needs `lp` adds its own script.
struct PrintSend : ::testing::Test {
  test::FakeTools tools;
  void SetUp() override {
    zeft::prepare_process();
    tools.add("lpstat", fake_lpstat);
    tools.only();
  }
};

}  // namespace

TEST_F(PrintSend, LpGetsExactlyItsSixArgumentsWithoutAShell) {
  // The script stores one argument per line, then its whole input, and answers last, so both files
  // are complete when the send returns.
  tools.add("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + tools.file("argv").string() +
                      "\ncat > " + tools.file("job").string() + "\necho 'request id is Plotter_A-17 (1 file(s))'");
  // Every special character here would act in a shell: the semicolon, the command substitutions
  // and the star. Unchanged text in argv and no file named pwned show that no shell read the
  // title.
  const std::string title = "ZEFT generic-hpgl 1a2b3c4d; $(touch pwned) `id` *";
  auto r = send_via_print_queue(" Plotter_A ", "IN;PU0,0;", title, no_serial());
  ASSERT_TRUE(r) << r.error().message;
  // The last field counts the job's bytes: "IN;PU0,0;" has 9.
  EXPECT_EQ(*r, (TransportOutcome{"queued", std::string("Plotter_A-17"), 9}));
  EXPECT_EQ(test::read_text(tools.file("argv")), "-d\nPlotter_A\n-o\nraw\n-t\n" + title + "\n");
  EXPECT_EQ(test::read_text(tools.file("job")), "IN;PU0,0;");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(PrintSend, DecisionOnLpsAnswer) {
  // Each script first drains its input, so the writer finishes and the answer of `lp` alone
  // decides the result. An exit status of 0 means queued with or without an id; a status of 1
  // means refused, with the trimmed error text added when there is some.
  struct Case {
    const char* script;
    TransportResult expected;
  } cases[] = {
      {"cat >/dev/null; echo 'request id is Plotter_A-17 (1 file(s))'",
       TransportOutcome{"queued", std::string("Plotter_A-17"), 5}},
      {"cat >/dev/null", TransportOutcome{"queued", std::nullopt, 5}},
      {"cat >/dev/null; echo 'request id is '", TransportOutcome{"queued", std::nullopt, 5}},
      {"cat >/dev/null; exit 1",
       std::unexpected(transport_failure(code_write_failed,
                                         "the print system refused the job. A paused or disabled queue is the usual "
                                         "cause — check it in the system's printer settings."))},
      {"cat >/dev/null; echo '  lp: Destination \"Plotter_A\" is not accepting jobs.  ' >&2; exit 1",
       std::unexpected(transport_failure(code_write_failed,
                                         "the print system refused the job: lp: Destination \"Plotter_A\" is not "
                                         "accepting jobs.. A paused or disabled queue is the usual cause — check it in "
                                         "the system's printer settings."))},
  };
  // Adding the tool again under the same name replaces the script of the previous case.
  for (const auto& c : cases) {
    tools.add("lp", c.script);
    EXPECT_EQ(send_via_print_queue("Plotter_A", "abcde", "t", no_serial()), c.expected) << c.script;
  }
}

TEST_F(PrintSend, SpoolJobWord) {
  EXPECT_EQ(spool_job_of("request id is Plotter_A-17 (1 file(s))\n"), std::optional<std::string>("Plotter_A-17"));
  EXPECT_EQ(spool_job_of("note\nrequest id is Q-3\n"), std::optional<std::string>("Q-3"));
  // The searched phrase ends in a blank, so this text without one does not match at all.
  EXPECT_EQ(spool_job_of("request id is"), std::nullopt);
  EXPECT_EQ(spool_job_of(""), std::nullopt);
}

TEST_F(PrintSend, NoLpCommand) {
  auto r = send_via_print_queue("Plotter_A", "x", "t", no_serial());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), transport_failure(code_device_unreachable,
                                         "this computer has no `lp` command, so it cannot print at all (No such file "
                                         "or directory)"));
}

TEST_F(PrintSend, LpThatHangsIsStoppedAtItsLimit) {
  // The script reads none of its input and leaves a background child, so the test covers both a
  // blocked writer and a process that `lp` itself started.
  tools.add("lp", "echo $$ > " + tools.file("lp.pid").string() + "\nsleep 30 &\necho $! > " +
                      tools.file("child.pid").string() + "\nwait");
  PrintQueueOptions options = no_serial();
  options.limits.lp = 300ms;
  auto started = std::chrono::steady_clock::now();
  // 1 << 20 is 1048576 bytes, more than a Linux pipe holds by default (65536), so the writer is
  // still blocked when the limit strikes. Its broken pipe must not replace the time-out in the
  // result.
  auto r = send_via_print_queue("Plotter_A", std::string(1 << 20, 'x'), "t", options);
  // Far below the 30 seconds of the sleep, so a send that merely waited for the script to end
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), transport_failure(code_timeout,
                                         "the print system did not take the job within 60s, so `lp` was stopped. Part "
                                         "of the job may be waiting in the queue — cancel it in the system's printer "
                                         "settings before cutting again."));
  auto lp_pid = test::read_text(tools.file("lp.pid"));
  auto child_pid = test::read_text(tools.file("child.pid"));
  ASSERT_FALSE(lp_pid.empty());
  // The send has already waited for `lp` itself, so this is checked at once; the background child
  // below gets up to 3000 waits of 10ms.
  EXPECT_TRUE(test::process_gone(lp_pid));
  // The child ends once its group is killed; it may take a while to be gone on a busy machine.
  for (int i = 0; i < 3000 && !test::process_gone(child_pid); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(test::process_gone(child_pid));
}

TEST_F(PrintSend, UsbAndSerialNamesStartNoLp) {
  // The marker file is made before any input is read, so even a briefly started `lp` would leave
  // it behind.
  tools.add("lp", "touch " + tools.file("lp-ran").string() + "; cat >/dev/null");
  auto usb = send_via_print_queue("usb:\\\\?\\usb#vid_0b4d&pid_110a", "x", "t", no_serial());
  ASSERT_FALSE(usb);
  // Only the code is compared. This name is not in the listing, so the lookup refuses it before
  // the send reaches its own check for USB paths.
  EXPECT_EQ(usb.error().code, code_device_unreachable);

  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  test::DevLink link(pty.slave_path());
  if (link.ok()) {
    // Uses the default options on purpose: the port must be found by the real listing before the
    // serial-port refusal can be reached.
    auto com = send_via_print_queue("com:" + link.path(), "x", "t");
    ASSERT_FALSE(com);
    EXPECT_EQ(com.error(), transport_failure(code_device_unreachable,
                                             "`com:" + link.path() +
                                                 "` is a serial port and was not sent through the print system"));
  }
  EXPECT_FALSE(std::filesystem::exists(tools.file("lp-ran")));
  // The skip stands last, so the USB half and the marker check have run even where the link could
  // not be made.
  if (!link.ok()) GTEST_SKIP() << "/dev is not writable here; the serial-port half needs root";
}

namespace {

// A loopback listener standing in for the plotter behind a socket queue.
class Plotter {
 public:
  // The socket listens before the thread starts, so a connection made early waits in the backlog.
  // The thread takes one connection and gathers bytes until the sender closes or an error ends the
  // read.
  Plotter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = zeft::test::bind_loopback(fd_);
    ::listen(fd_, 4);
    received_ = std::async(std::launch::async, [this] {
      // Close-on-exec keeps child processes from inheriting the connection and holding it open.
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      std::string got;
      if (c < 0) return got;
      char buf[65536];
      for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
      ::close(c);
      return got;
    });
  }
  // On Linux the shutdown wakes a thread still blocked in accept. The descriptor is closed after
  // the wait, so the thread cannot use a number that has since been given to something else.
  ~Plotter() {
    ::shutdown(fd_, SHUT_RDWR);
    // After a successful received() the future is no longer valid, and waiting on it would be an
    // error.
    if (received_.valid()) received_.wait();
    ::close(fd_);
  }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // None means the limit passed, and a later call may try again. Once the bytes have been returned
  // the future is used up, so it must not be called after that.
  std::optional<std::string> received(std::chrono::seconds limit) {
    if (received_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return received_.get();
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::future<std::string> received_;
};

}  // namespace

TEST(PrintSendCups, JobReachesTheMachineByteForByte) {
  zeft::prepare_process();
  test::CupsTestServer cups;
  ASSERT_TRUE(cups.running()) << cups.error();
  Plotter plotter;
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "ZEFT_ci", "-E", "-v", plotter.uri()}), 0);
  std::string job(100 * 1024, '\0');
  // Fills 102400 bytes with varied values, zero bytes included: i = 1 gives 7919 >> 3 = 989,
  // stored as 221. The job is larger than a default Linux pipe, so text handling, a stop at zero
  // or a lost part would show.
  for (std::size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>((i * 7919) >> 3);
  auto r = send_via_print_queue("ZEFT_ci", job, "ZEFT generic-hpgl 0123abcd", no_serial());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->delivery, "queued");
  EXPECT_EQ(r->bytes_written, job.size());
  ASSERT_TRUE(r->spool_job.has_value());
  EXPECT_TRUE(r->spool_job->starts_with("ZEFT_ci-")) << *r->spool_job;
  // The send returns once the job is queued, and CUPS delivers it afterwards, so the listener gets
  // its own time limit.
  auto got = plotter.received(std::chrono::seconds(20));
  ASSERT_TRUE(got.has_value()) << "nothing reached the listener";
  EXPECT_EQ(got->size(), job.size());
  // Compared as a truth value, so a mismatch does not print both 100 KiB strings.
  EXPECT_TRUE(*got == job);
}

TEST(PrintSendCups, RejectingQueueGivesLpsReason) {
  zeft::prepare_process();
  test::CupsTestServer cups;
  ASSERT_TRUE(cups.running()) << cups.error();
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "ZEFT_ci", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  // The queue exists and passes the lookup, but takes no jobs. The refusal therefore comes from
  // the real `lp`, and nothing has to listen at the address.
  ASSERT_EQ(cups.tool("cupsreject", {"ZEFT_ci"}), 0);
  auto r = send_via_print_queue("ZEFT_ci", "PU0,0;", "t", no_serial());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, code_write_failed);
  const std::string& m = r.error().message;
  // The start and end are this program's wording and are checked exactly; of the part written by
  // `lp` a short phrase is enough.
  EXPECT_TRUE(m.starts_with("the print system refused the job: lp: ")) << m;
  EXPECT_NE(m.find("not accepting jobs"), std::string::npos) << m;
  EXPECT_TRUE(m.ends_with(". A paused or disabled queue is the usual cause — check it in the system's printer "
                          "settings."))
      << m;
}
