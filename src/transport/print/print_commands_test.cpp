// The five device commands through `zeft-invoke` (the program's own dispatcher
// and command table) against a private CUPS.
#include "transport/print/print_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/process.hpp"
#include "test_support/temp_dir.hpp"
#include "transport/child_process.hpp"
#include "transport/print/cups_test_server.hpp"
#include "transport/print/fake_tools.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The exit code stays -1 when the program could not be started or was ended by a signal.
struct Answer {
  int exit = -1;
  zeft::Json value;
};

// Each test gets a fresh scheduler and data folder. The scheduler's constructor sets CUPS_SERVER
// and HOME in this process, and the programs started by invoke() and cups.tool() inherit them.
struct Commands : ::testing::Test {
  test::CupsTestServer cups;
  zeft::test::TempDir data;
  fs::path invoke_path;

  void SetUp() override {
    zeft::prepare_process();
    // A fatal failure in SetUp skips the test body, so no test goes on to create queues on
    // whatever scheduler the environment happens to name.
    ASSERT_TRUE(cups.running()) << cups.error();
    // The first parent_path drops the test's file name, the second its folder: a test at
    // build/tests/t looks for build/tools/zeft-invoke.
    invoke_path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "zeft-invoke";
    ASSERT_TRUE(fs::exists(invoke_path)) << invoke_path << " is not built";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  }

  Answer invoke(const std::string& name, const std::string& args = "{}") {
    auto child = ChildProcess::start(invoke_path.string(), {name, args}, ChildInput::null_device);
    if (!child) return {};
    auto run = child->run_to_end(30s, 10ms);
    Answer a;
    a.exit = run.exit.exited_normally ? run.exit.exit_code : -1;
    // With exceptions off, output that is not JSON gives a discarded value instead of throwing,
    // and the test's own comparison then reports it.
    a.value = zeft::Json::parse(run.out, nullptr, false);
    return a;
  }

  // Lies below the XDG_DATA_HOME set in SetUp, a new folder for each test, so lines from earlier
  // tests cannot satisfy a search.
  std::string log_text() {
    return test::read_text(data.path() / "app.zeft.cutter" / "logs" / "ZEFT Software.log");
  }
};

}  // namespace

// The queues are created as B, then A, and the expected order is taken from lpstat itself, so the
// test does not depend on how the scheduler sorts.
TEST_F(Commands, DevicesInLpstatOrderThenSerialPorts) {
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "B_queue", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "A_queue", "-E", "-v", "socket://127.0.0.1:10"}), 0);
  std::string order;
  cups.tool("lpstat", {"-v"}, &order);
  test::PtyPair pty;
  test::DevLink link(pty.slave_path());

  auto a = invoke("plot_devices");
  ASSERT_EQ(a.exit, 0) << a.value.dump();
  ASSERT_TRUE(a.value.is_array());
  ASSERT_GE(a.value.size(), 2u);
  // Turns lpstat's listing into positions: if A_queue is printed first it must be entry 0 and
  // B_queue entry 1, otherwise the reverse.
  const bool a_first = order.find("A_queue") < order.find("B_queue");
  EXPECT_EQ(a.value[a_first ? 0 : 1].dump(),
            R"({"kind":"queue","queue":"A_queue","label":"A_queue","detail":"socket://127.0.0.1:10"})");
  EXPECT_EQ(a.value[a_first ? 1 : 0].dump(),
            R"({"kind":"queue","queue":"B_queue","label":"B_queue","detail":"socket://127.0.0.1:9"})");
  // The machine's own serial ports may show up here, so everything after the two queues is checked
  // by its prefix and not by number.
  for (std::size_t i = 2; i < a.value.size(); ++i) {
    EXPECT_TRUE(a.value[i]["queue"].get<std::string>().starts_with("com:")) << a.value[i].dump();
    EXPECT_FALSE(a.value[i].contains("baud"));
  }
  // Where the link could not be made, this part is left out and the rest of the test still counts.
  if (link.ok()) {
    bool listed = false;
    for (const auto& d : a.value) listed = listed || d["queue"] == "com:" + link.path();
    EXPECT_TRUE(listed) << "the linked port is missing from " << a.value.dump();
  }
}

// Having no queue is not a failure of the command: it exits with 0, and the reason is found only
// in the log. Serial ports may still be listed, so the answer is not expected to be empty.
TEST_F(Commands, NoQueueListsNoPrintQueueAndLogsLpstatsReason) {
  auto a = invoke("plot_devices");
  ASSERT_EQ(a.exit, 0);
  for (const auto& d : a.value) EXPECT_TRUE(d["queue"].get<std::string>().starts_with("com:")) << d.dump();
  EXPECT_NE(log_text().find("[zeft_cutter_lib::transport::print::cups][WARN] plot: `lpstat -v` failed (exit 1) — "
                            "the print system did not answer, which is not the same as this computer having no "
                            "printers: lpstat: No destinations added."),
            std::string::npos)
      << log_text();
}

TEST_F(Commands, DefaultPrinterAndQueueState) {
  auto none = invoke("plot_default_printer");
  EXPECT_EQ(none.exit, 0);
  EXPECT_TRUE(none.value.is_null()) << none.value.dump();
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "Plotter_A", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  ASSERT_EQ(cups.tool("lpadmin", {"-d", "Plotter_A"}), 0);
  EXPECT_EQ(invoke("plot_default_printer").value, zeft::Json("Plotter_A"));

  // A disabled queue accepts jobs but does not send them, so both stay waiting and the state below
  // can report exactly 2.
  ASSERT_EQ(cups.tool("cupsdisable", {"Plotter_A"}), 0);
  ASSERT_EQ(cups.tool("lp", {"-d", "Plotter_A", "-o", "raw", "/etc/hostname"}), 0);
  ASSERT_EQ(cups.tool("lp", {"-d", "Plotter_A", "-o", "raw", "/etc/hostname"}), 0);
  auto state = invoke("plot_queue_state", R"({"queue":"Plotter_A"})");
  EXPECT_EQ(state.exit, 0);
  EXPECT_EQ(state.value.dump(), R"({"paused":true,"offline":false,"error":false,"jobs":2})");
  // An unknown queue answers null with exit code 0, while a missing argument is a rejection: exit
  // code 1 with the text as a JSON string.
  auto unknown = invoke("plot_queue_state", R"({"queue":"No_Such_Q"})");
  EXPECT_EQ(unknown.exit, 0);
  EXPECT_TRUE(unknown.value.is_null());
  auto missing = invoke("plot_queue_state");
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(missing.value,
            zeft::Json("invalid args `queue` for command `plot_queue_state`: command plot_queue_state missing required "
                       "key queue"));

  // Removing the queue must take the default with it, so that the command does not keep naming a
  // queue that is gone.
  ASSERT_EQ(cups.tool("lpadmin", {"-x", "Plotter_A"}), 0);
  auto gone = invoke("plot_default_printer");
  EXPECT_EQ(gone.exit, 0);
  EXPECT_TRUE(gone.value.is_null()) << gone.value.dump();
}

// Only lpinfo is replaced, to report one USB device without any hardware; the remaining tools come
// from the system folders and work on the private scheduler. The test follows that device from
// unqueued, through getting its queue, to no longer being offered.
TEST_F(Commands, UnqueuedAndMakeQueue) {
  test::FakeTools tools;
  tools.add("lpinfo", "echo 'direct usb://Graphtec/CE6000-60%20Plus?serial=12 \"Graphtec CE6000-60 Plus\"'");
  tools.first();
  const std::string target = "usb://Graphtec/CE6000-60%20Plus?serial=12";
  auto listed = invoke("plot_unqueued");
  EXPECT_EQ(listed.exit, 0);
  // The address comes back unchanged, with %20 still encoded, because it is the target that
  // plot_make_queue expects; the label is the quoted text.
  EXPECT_EQ(listed.value.dump(),
            R"([{"target":"usb://Graphtec/CE6000-60%20Plus?serial=12","label":"Graphtec CE6000-60 Plus"}])");

  auto made = invoke("plot_make_queue", zeft::Json{{"target", target}}.dump());
  EXPECT_EQ(made.exit, 0);
  EXPECT_EQ(made.value, zeft::Json("ZEFT_plotter"));
  std::string queues;
  cups.tool("lpstat", {"-v"}, &queues);
  // Comparing the whole listing proves that exactly one queue was made and that it points at the
  // address as given.
  EXPECT_EQ(queues, "device for ZEFT_plotter: " + target + "\n");

  const zeft::Json no_such("ZEFT_PLOT_NO_SUCH_DEVICE: that device is not one this computer lists without a queue");
  auto again = invoke("plot_make_queue", zeft::Json{{"target", target}}.dump());
  EXPECT_EQ(again.exit, 1);
  EXPECT_EQ(again.value, no_such);
  auto unknown = invoke("plot_make_queue", R"({"target":"usb://Nobody/Nothing"})");
  EXPECT_EQ(unknown.exit, 1);
  EXPECT_EQ(unknown.value, no_such);
  // Empty although lpinfo still prints the device: those that have a queue are filtered out.
  EXPECT_EQ(invoke("plot_unqueued").value, zeft::Json::array());
}
