// The send road through `zeft-invoke` (the program's own dispatcher and command
// table) over the three transports: a private CUPS delivering to a loopback
// listener, a raw TCP listener, and a pseudo-terminal linked into /dev.
#include "plot/plot_send.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "driver/parse_driver.hpp"
#include "emit/compile_plot_job.hpp"
#include "lib/process.hpp"
#include "plot_json/job_json.hpp"
#include "test_support/temp_dir.hpp"
#include "transport/child_process.hpp"
#include "transport/print/cups_test_server.hpp"
#include "transport/print/fake_tools.hpp"
#include "transport/test_support.hpp"
#include "plot/send_test_support.hpp"

namespace zeft::plot {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using transport::ChildInput;
using transport::ChildProcess;

using namespace test;

// Installs three drivers before each test: a verified one that declares all three connections, an
// untested one with the same connections for the calibration gate, and a verified one with
// usb_print alone for the undeclared connection refusal.
class SendRoadTest : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    install(fixture_driver("test-three-ways", "verified", kThreeWays));
    install(fixture_driver("test-three-ways-untested", "untested", kThreeWays));
    install(fixture_driver("test-usb-only", "verified", "[{ kind = \"usb_print\" }]"));
  }
};

// Collects the keys in iteration order. The expected list is not alphabetical, so comparing
// against it also pins the order in which the reply's fields are written.
std::vector<std::string> keys_of(const Json& o) {
  std::vector<std::string> k;
  for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
  return k;
}

// Follows one job from preview to socket: the digest comes from the preview, is checked by the
// send, and is then computed again from the bytes the listener received.
TEST_F(SendRoadTest, TcpSendArrivesWholeWithChunkProgress) {
  // A stream longer than 16384 and no longer than 24576 bytes takes three chunks of 8192, which
  // fixes the number of progress events expected below.
  Json job = job_longer_than(16384, 24576);
  const std::string sha = preview_sha(job);
  Listener listener;
  auto a = invoke("plot_send", Json{{"job", job},
                                    {"device", {{"kind", "tcp"}, {"host", "127.0.0.1"}, {"port", listener.port()}}},
                                    {"expectSha256", sha}});
  ASSERT_EQ(a.exit, 0) << a.value.dump() << a.err;
  const std::uint64_t total = a.value["bytes_written"];
  // The zero comes from the road, the next three values from the chunks, and the last is the
  // road's closing report. The total therefore appears twice.
  EXPECT_EQ(a.progress, (std::vector<std::uint64_t>{0, 8192, 16384, total, total}));
  const std::string got = listener.received();
  EXPECT_EQ(got.size(), total);
  // Hashing the received bytes shows that they arrived complete, unchanged and in order, which a
  // matching size alone would not.
  EXPECT_EQ(plotter::sha256_hex(got), sha);
  EXPECT_EQ(keys_of(a.value),
            (std::vector<std::string>{"driver_id", "driver_revision", "sha256", "bytes_written", "delivery", "spool_job",
                                      "transport", "elapsed_ms", "stats", "warnings", "calibration"}));
  EXPECT_EQ(a.value["delivery"], "written");
  EXPECT_EQ(a.value["spool_job"], nullptr);
  EXPECT_EQ(a.value["transport"], "tcp_raw (127.0.0.1:" + std::to_string(listener.port()) + ")");
  EXPECT_EQ(a.value["calibration"], false);
  EXPECT_EQ(a.value["driver_revision"], 3);

  // The feed length depends on the generated job, so it is taken from the reply and placed in the
  // expected log line.
  const std::string feed = a.value["stats"]["feed_in"].dump();
  EXPECT_EQ(plot_log(),
            (std::vector<std::string>{
                "[INFO] plot_send → {\"contours\":1,\"copies\":1,\"device\":\"tcp_raw (127.0.0.1:" +
                    std::to_string(listener.port()) +
                    ")\",\"driver\":\"test-three-ways\",\"origin\":\"Editor\",\"revision\":3,\"sha_checked\":true}",
                "[INFO] plot_send ← ok {\"bytes\":" + std::to_string(total) + ",\"delivery\":\"written\",\"feed_in\":" +
                    feed + ",\"ms\":0,\"sha256\":\"" + sha + "\",\"spool_job\":null}"}));
}

// A pseudo-terminal stands in for the cutter: the send opens its slave side through a link in
// /dev, and the test reads the master side.
TEST_F(SendRoadTest, SerialSendThroughAPortInDev) {
  transport::test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The link needs write access to /dev, so the test is skipped and not failed where that is
  // denied.
  transport::test::DevLink link(pty.slave_path(), "-plot");
  if (!link.ok()) GTEST_SKIP() << "/dev is not writable here (the test needs root to link a port into /dev)";
  Json job = job_longer_than(2048, 3072);
  auto preview = invoke("plot_preview", Json{{"job", job}});
  ASSERT_EQ(preview.exit, 0) << preview.value.dump();
  const std::string sha = preview.value["sha256"];
  // The reader has to know how many bytes to wait for, so the length is taken from the preview
  // before anything is sent.
  const std::size_t length = preview.value["bytes_len"];
  // Reading starts before the send because a pseudo-terminal buffers only a limited amount; with
  // nobody draining the master side, the writer could stall until its time limit. The reader
  // itself gives up after 20 seconds.
  auto reader = std::async(std::launch::async, [&] { return read_master(pty.master(), length, 20s); });
  auto a = invoke("plot_send", Json{{"job", job},
                                    {"device", {{"kind", "queue"}, {"queue", "com:" + link.path()}, {"baud", 38400}}},
                                    {"expectSha256", sha}});
  ASSERT_EQ(a.exit, 0) << a.value.dump() << a.err;
  const std::uint64_t total = a.value["bytes_written"];
  // Serial chunks are 1024 bytes, so a stream between 2048 and 3072 bytes gives three of them,
  // again followed by the closing total.
  EXPECT_EQ(a.progress, (std::vector<std::uint64_t>{0, 1024, 2048, total, total}));
  EXPECT_EQ(a.value["transport"], "serial (" + link.path() + ") at 38400 8-N-1");
  EXPECT_EQ(a.value["delivery"], "written");
  const std::string got = reader.get();
  EXPECT_EQ(plotter::sha256_hex(got), sha);
}

// Sends through a real print system with no digest in the call, so this test also covers the
// skipped digest check and its warning.
TEST_F(SendRoadTest, QueueSendIsSpooledWithTwoProgressEvents) {
  transport::test::CupsTestServer cups;
  ASSERT_TRUE(cups.running()) << cups.error();
  Listener listener;
  // The queue's device address points at the test's listener, so the spooled stream comes back
  // over TCP and can be hashed.
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "ZEFT_ci", "-E", "-v", "socket://127.0.0.1:" + std::to_string(listener.port())}),
            0);
  Json job = zigzag_job("test-three-ways", 40);
  auto a = invoke("plot_send", Json{{"job", job}, {"device", {{"kind", "queue"}, {"queue", "ZEFT_ci"}}}});
  ASSERT_EQ(a.exit, 0) << a.value.dump() << a.err;
  const std::uint64_t total = a.value["bytes_written"];
  // The spooler takes the job as a whole, so there are no chunk values between the zero and the
  // total.
  EXPECT_EQ(a.progress, (std::vector<std::uint64_t>{0, total}));
  EXPECT_EQ(a.value["delivery"], "queued");
  const std::string spool = a.value["spool_job"];
  // The job number is the print server's choice, so only the form is checked: the queue name, a
  // dash and digits.
  EXPECT_TRUE(std::regex_match(spool, std::regex("ZEFT_ci-[0-9]+"))) << spool;
  EXPECT_EQ(a.value["transport"], "usb_print (CUPS/spooler queue `ZEFT_ci`)");
  const std::string got = listener.received();
  // "queued" only says that the spooler accepted the job; the digest of what the listener got
  // shows that the queue passed the bytes on unchanged.
  EXPECT_EQ(plotter::sha256_hex(got), a.value["sha256"]);

  const std::string sha = a.value["sha256"];
  EXPECT_EQ(plot_log(),
            (std::vector<std::string>{
                "[INFO] plot_send → {\"contours\":1,\"copies\":1,\"device\":\"usb_print (CUPS/spooler queue "
                "`ZEFT_ci`)\",\"driver\":\"test-three-ways\",\"origin\":\"Editor\",\"revision\":3,\"sha_checked\":false}",
                "[WARN] plot_send: no previewed digest was supplied, so the previewed-job check did not run",
                "[INFO] plot_send ← ok {\"bytes\":" + std::to_string(total) + ",\"delivery\":\"queued\",\"feed_in\":" +
                    a.value["stats"]["feed_in"].dump() + ",\"ms\":0,\"sha256\":\"" + sha + "\",\"spool_job\":\"" +
                    spool + "\"}"}));
}

// The title contains spaces, and this test shows that it reaches `lp` as a single argument and is
// not split into words.
TEST_F(SendRoadTest, PrintJobTitleIsOneArgument) {
  transport::test::CupsTestServer cups;
  ASSERT_TRUE(cups.running()) << cups.error();
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "ZEFT_ci", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  transport::test::FakeTools tools;
  // The script writes each argument on a line of its own, reads its input to the end so that the
  // sender can finish writing, and prints the acceptance line from which the spool job ZEFT_ci-77
  // is read.
  tools.add("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + tools.file("args").string() +
                      "\ncat > /dev/null\necho 'request id is ZEFT_ci-77 (0 file(s))'");
  tools.first();
  auto a = invoke("plot_send", Json{{"job", zigzag_job("test-three-ways", 10)},
                                    {"device", {{"kind", "queue"}, {"queue", "ZEFT_ci"}}},
                                    {"expectSha256", nullptr}});
  ASSERT_EQ(a.exit, 0) << a.value.dump() << a.err;
  EXPECT_EQ(a.value["spool_job"], "ZEFT_ci-77");
  const std::string sha = a.value["sha256"];
  std::ifstream in(tools.file("args"));
  std::vector<std::string> args;
  for (std::string l; std::getline(in, l);) args.push_back(l);
  // A whole line must equal the title, driver id and first eight digest digits included. Had the
  // title been split at its spaces, no single line would match.
  EXPECT_NE(std::find(args.begin(), args.end(), "ZEFT test-three-ways " + sha.substr(0, 8)), args.end())
      << ::testing::PrintToString(args);

  // A null `expectSha256` is no digest: the check is skipped and says so.
  const auto log = plot_log();
  // Three lines: the entry, the skipped digest warning and the success.
  ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find("\"sha_checked\":false"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "[WARN] plot_send: no previewed digest was supplied, so the previewed-job check did not run");
  EXPECT_NE(log[2].find("\"spool_job\":\"ZEFT_ci-77\""), std::string::npos) << log[2];
}

// Runs the refusals through the command and compares the complete error text, then checks the log
// they leave. None of them may emit progress or write to the error stream.
TEST_F(SendRoadTest, RefusalsAnswerWithoutAnyEvent) {
  Json job = zigzag_job("test-three-ways", 10);
  const std::string sha = preview_sha(job);
  std::string upper = sha;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Json tcp = {{"kind", "tcp"}, {"host", "127.0.0.1"}, {"port", 9}};
  Json calibration = job;
  calibration["calibration"] = true;
  Json unknown = job;
  unknown["driver_id"] = "no-such";
  // The calibration job also names an unknown driver. Its expected answer is still the calibration
  // refusal, which shows that this check comes before the driver lookup.
  calibration["driver_id"] = "no-such";
  Json untested = zigzag_job("test-three-ways-untested", 10);
  Json usb_only = zigzag_job("test-usb-only", 10);
  struct Case {
    const char* what;
    Json args;
    std::string error;
  };
  // The order matters to the log checks below: the calibration claim logs nothing, so the second
  // case supplies the first two log lines. Several cases are wrong in more than one way to show
  // which check answers first; the untested driver, for instance, comes with the digest "0" and is
  // still refused by the gate.
  const std::vector<Case> cases = {
      {"calibration claimed", Json{{"job", calibration}, {"device", tcp}},
       R"({"code":"ZEFT_PLOT_NOT_CALIBRATION","message":"a job sent from the editor cannot claim to be the calibration square. The calibration cut is asked for by name and this application builds it itself.","subject":null})"},
      {"unknown driver", Json{{"job", unknown}, {"device", tcp}},
       R"({"code":"ZEFT_PLOT_NO_DRIVER","message":"no cutting device called `no-such` is installed on this computer. Choose the machine again in the Plot dialog.","subject":"no-such"})"},
      {"untested", Json{{"job", untested}, {"device", tcp}, {"expectSha256", "0"}},
       R"({"code":"ZEFT_PLOT_CALIBRATION_ONLY","message":"`test-three-ways-untested` is `Untested` — nobody has run it against the machine. The calibration square may be sent; a production job may not, until its measurements are entered.","subject":"test-three-ways-untested"})"},
      {"upper-case digest", Json{{"job", job}, {"device", tcp}, {"expectSha256", upper}},
       R"({"code":"ZEFT_PLOT_JOB_CHANGED","message":"the drawing changed after this job was measured. Close the Plot dialog, check the parts, and open it again — what would be cut is not what was checked.","subject":")" +
           sha + R"("})"},
      {"empty digest", Json{{"job", job}, {"device", tcp}, {"expectSha256", ""}},
       R"({"code":"ZEFT_PLOT_JOB_CHANGED","message":"the drawing changed after this job was measured. Close the Plot dialog, check the parts, and open it again — what would be cut is not what was checked.","subject":")" +
           sha + R"("})"},
      {"tcp on usb only", Json{{"job", usb_only}, {"device", tcp}},
       R"({"code":"ZEFT_PLOT_TRANSPORT_UNDECLARED","message":"`Three Ways test-usb-only` does not declare a TcpRaw connection, so this job has not been sent. The connections it does declare are: UsbPrint.","subject":"test-usb-only"})"},
      {"serial speed", Json{{"job", job}, {"device", {{"kind", "queue"}, {"queue", "com:/dev/ttyS0"}, {"baud", 115200}}}},
       R"({"code":"ZEFT_PLOT_TRANSPORT_UNDECLARED","message":"`Three Ways test-three-ways`: 115200 baud is not one of the speeds this driver lists (9600, 38400), so this job has not been sent.","subject":"test-three-ways"})"},
      // Wrong in several ways: the gate comes before the digest and the connection.
      {"earliest wins", Json{{"job", untested}, {"device", {{"kind", "queue"}, {"queue", "com:"}, {"baud", 1}}}, {"expectSha256", "X"}},
       R"({"code":"ZEFT_PLOT_CALIBRATION_ONLY","message":"`test-three-ways-untested` is `Untested` — nobody has run it against the machine. The calibration square may be sent; a production job may not, until its measurements are entered.","subject":"test-three-ways-untested"})"},
  };
  for (const auto& c : cases) {
    auto a = invoke("plot_send", c.args);
    EXPECT_EQ(a.exit, 1) << c.what;
    EXPECT_EQ(a.value.dump(), c.error) << c.what;
    // An empty list, not even a zero, shows that the refusal came before the send began.
    EXPECT_TRUE(a.progress.empty()) << c.what;
    EXPECT_EQ(a.err, "") << c.what;
  }
  auto log = plot_log();
  // The calibration claim is refused before the road: the first line is the unknown driver's.
  ASSERT_FALSE(log.empty());
  // The entry line is written before the driver is looked up, so it appears even for a driver that
  // does not exist.
  EXPECT_EQ(log[0],
            "[INFO] plot_send → {\"contours\":1,\"copies\":1,\"device\":\"tcp_raw (127.0.0.1:9)\",\"driver\":\"no-such\","
            "\"origin\":\"Editor\",\"revision\":3,\"sha_checked\":false}");
  EXPECT_EQ(log[1],
            "[WARN] plot_send ← failed {\"code\":\"ZEFT_PLOT_NO_DRIVER\",\"message\":\"no cutting device called "
            "`no-such` is installed on this computer. Choose the machine again in the Plot dialog.\",\"ms\":0,"
            "\"subject\":\"no-such\"}");
  // Eight cases, of which seven enter the road and log an entry and a failure, make 14 lines. The
  // usb-only and serial speed cases pass the digest step without a digest and add one warning
  // each, which gives 16. The unknown driver has no digest either but ends before that step.
  EXPECT_EQ(log.size(), 2u * (cases.size() - 1) + 2);  // the two digest-free refusals after the gate also warn
}

// The job passes the gate, the read back and the digest check, so the failure can only come from
// the connection itself.
TEST_F(SendRoadTest, ClosedPortEmitsOnlyTheFirstEvent) {
  Json job = zigzag_job("test-three-ways", 10);
  auto a = invoke("plot_send", Json{{"job", job},
                                    {"device", {{"kind", "tcp"}, {"host", "127.0.0.1"}, {"port", closed_port()}}},
                                    {"expectSha256", preview_sha(job)}});
  EXPECT_EQ(a.exit, 1);
  EXPECT_EQ(a.value["code"], "ZEFT_PLOT_DEVICE_UNREACHABLE") << a.value.dump();
  // The error comes from the transport, which supplies no subject.
  EXPECT_EQ(a.value["subject"], nullptr);
  // The zero is reported before connecting, and the closing total is left out because the send
  // failed.
  EXPECT_EQ(a.progress, (std::vector<std::uint64_t>{0}));
}

// Checks the device texts and kinds directly, without a driver or a connection.
TEST(SendRoadTexts, DeviceTextsAndKinds) {
  using plotter::QueueDestination;
  using plotter::TcpDestination;
  EXPECT_EQ(device_text(TcpDestination{"10.0.0.5", 9100}), "tcp_raw (10.0.0.5:9100)");
  EXPECT_EQ(device_text(QueueDestination{"com:/dev/ttyUSB0", "", {}, {}}), "serial (/dev/ttyUSB0)");
  // "COM3" lacks the lower-case "com:" prefix, so it is taken as the name of a print queue and not
  // as a serial port.
  EXPECT_EQ(device_text(QueueDestination{"COM3", "", {}, {}}), "usb_print (CUPS/spooler queue `COM3`)");
  // The prefix alone decides the kind, even with no path after it.
  EXPECT_EQ(device_kind(QueueDestination{"com:", "", {}, {}}), plotter::TransportKind::serial);
  EXPECT_EQ(device_kind(QueueDestination{"COM3", "", {}, {}}), plotter::TransportKind::usb_print);
  EXPECT_EQ(device_kind(TcpDestination{"h", 1}), plotter::TransportKind::tcp_raw);
}

}  // namespace
}  // namespace zeft::plot
