#include "transport/print/print_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/process.hpp"
#include "transport/print/cups_test_server.hpp"
#include "transport/print/fake_tools.hpp"
#include "transport/print/print_queues.hpp"
#include "transport/print/printer_status.hpp"
#include "transport/print/queue_name.hpp"
#include "transport/print/unqueued_usb.hpp"
#include "transport/test_support.hpp"

using namespace zeft::transport;
using namespace std::chrono_literals;

namespace {

// Replaces the real port listing with a fixed one, empty by default, so results do not depend on
// the devices of the machine running the tests.
PrintQueueOptions with_serial(std::vector<QueueDevice> ports = {}) {
  PrintQueueOptions o;
  o.list_serial = [ports] { return ports; };
  return o;
}

// Its name starts with "com:", which is how a port differs from a print queue in the joint list.
const QueueDevice serial_port{"com:/dev/ttyUSB0", "ttyUSB0", "ttyUSB0", std::nullopt};

}  // namespace

// ---- names and parsers over captured outputs ----

TEST(PrintQueueNames, Table) {
  // The length limit counts characters, not bytes: 128 times a two-byte letter is 256 bytes and
  // accepted, while 129 plain letters are refused. Other rows cover blanks, control characters,
  // invalid UTF-8, a leading dash, and the stricter forms that "usb:" and "com:" names must have.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"Plotter_A", true},
      {"Graphtec_CE6000", true},
      {"q", true},
      {std::string(128, 'q'), true},
      {std::string(129, 'q'), false},
      {[] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\xc3\xa9";
         return s;
       }(),
       true},  // 128 characters in 256 bytes
      {"Plotter#2", false},
      {"-x", false},
      {"", false},
      {"a b", false},
      {"a\tb", false},
      {"a/b", false},
      {"a\x7f", false},
      {"a\xc2\x90", false},  // U+0090
      {"\xff", false},
      {"usb:\\\\?\\usb#vid_0b4d&pid_110a#GR123", true},
      {"usb:\\\\?\\USB#vid", true},
      {"usb:\\\\?\\hid#vid_0b4d", false},
      {"usb:\\\\?\\usb\"x", false},
      {"usb:\\\\?\\usb/x", false},
      {"usb:\\\\?\\", false},
      {"usb:usb", false},
      {"com:/dev/ttyUSB0", true},
      {"com:COM3", true},
      {"com:/dev/../x", false},
      {"com:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_queue_name(c.name), c.ok) << c.name;
}

TEST(PrintQueueParsers, LpstatDeviceLines) {
  // Six lines, three of them queues. The line without a colon, the one with an empty name and the
  // default-destination line are skipped without ending the parse.
  auto q = parse_lpstat_devices(
      "device for Graphtec_CE6000: usb://Graphtec/CE6000-60?serial=GR123\n"
      "  device for Spaced : socket://127.0.0.1:9100  \r\n"
      "device for NoUri:\n"
      "device for NoColon\n"
      "device for : ipp://x\n"
      "system default destination: Graphtec_CE6000\n");
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0], (QueueDevice{"Graphtec_CE6000", "Graphtec_CE6000", "usb://Graphtec/CE6000-60?serial=GR123", {}}));
  // The blanks around the name and the URI are gone, and so is the carriage return at the line's
  // end.
  EXPECT_EQ(q[1], (QueueDevice{"Spaced", "Spaced", "socket://127.0.0.1:9100", {}}));
  EXPECT_EQ(q[2], (QueueDevice{"NoUri", "NoUri", std::nullopt, {}}));
  // A missing URI stays visible in the JSON as null; the key is not left out.
  EXPECT_EQ(to_json(q[2]).dump(), R"({"kind":"queue","queue":"NoUri","label":"NoUri","detail":null})");
}

TEST(PrintQueueParsers, DestinationsThatAreNotMachines) {
  const std::string file = "it writes the job to a file instead of sending it to a machine";
  const std::string away = "it throws the job away instead of sending it to a machine";
  // Covers each file form and each discard form in mixed case, and then near misses. "nullx" lacks
  // the colon and "1:/x" has no drive letter, so neither is refused.
  struct Case {
    const char* uri;
    std::optional<std::string> why;
  } cases[] = {
      {"file:///dev/null", file}, {"FILE:/tmp/x", file}, {" file ", file},  {"PortPrompt:", file},
      {"C:\\plot.prn", file},     {"d:/x", file},        {"///dev/null", file},  // lpstat's form of file:///dev/null
      {"NUL:", away},             {"nul", away},         {"null:x", away},
      {"socket://127.0.0.1:9100", std::nullopt},         {"usb://Graphtec/CE6000", std::nullopt},
      {"nullx", std::nullopt},    {"1:/x", std::nullopt}, {"lpd://h/q", std::nullopt},
  };
  // The URI is the failure message, since the rows share two reason texts and would be hard to
  // tell apart.
  for (const auto& c : cases) EXPECT_EQ(not_a_machine_reason(c.uri), c.why) << c.uri;
}

TEST(PrintQueueParsers, DefaultPrinterLines) {
  // The name is what follows the last ": ", so "a: b: Q" gives Q. It must then pass the queue-name
  // rule, which is why "Plot#1" gives none. Blank lines before the answer are ignored.
  struct Case {
    const char* out;
    std::optional<std::string> queue;
  } cases[] = {
      {"system default destination: Plotter_A\n", "Plotter_A"},
      {"\n  \nsystem default destination: Plotter_A  \n", "Plotter_A"},
      {"no system default destination\n", std::nullopt},
      {"No system default destination\n", std::nullopt},
      {"", std::nullopt},
      {"lpstat: something odd\n", "something odd"},  // last ": " then the name rule: a blank refuses it
      {"a: b: Q\n", "Q"},
      {"system default destination: Plot#1\n", std::nullopt},
      {"destination without separator\n", std::nullopt},
  };
  cases[5].queue = std::nullopt;
  for (const auto& c : cases) EXPECT_EQ(parse_default_printer(c.out), c.queue) << c.out;
}

TEST(PrintQueueParsers, QueueStateBlock) {
  // One queue's block with all its parts: a header saying disabled, an indented reason line and
  // two waiting jobs.
  const char* out =
      "printer Plotter_A disabled since Mon 03 Mar 2025 10:00:00 -\n"
      "\tUnable to open device\n"
      "Plotter_A-41            shop             2048   Mon 03 Mar 2025 10:01:00\n"
      "Plotter_A-42            shop             1024   Mon 03 Mar 2025 10:02:00\n";
  // The fields are paused, offline, error and jobs: disabled sets paused, the indented line sets
  // error, and the two lines starting "Plotter_A-" give 2.
  EXPECT_EQ(parse_queue_state(out, "Plotter_A"), (QueueState{true, false, true, 2}));
  EXPECT_EQ(to_json(*parse_queue_state(out, "Plotter_A")).dump(),
            R"({"paused":true,"offline":false,"error":true,"jobs":2})");

  // An idle queue with no reason and no jobs equals the default state, with all flags false and 0
  // jobs.
  EXPECT_EQ(parse_queue_state("printer Plotter_A is idle.  enabled since Mon\n", "Plotter_A"), (QueueState{}));
  // An indented "Printer is offline" line counts as an error here and leaves the offline flag
  // false.
  EXPECT_EQ(parse_queue_state("printer Plotter_A is idle.\n\tPrinter is offline\n", "Plotter_A"),
            (QueueState{false, false, true, 0}));
  // A status-like line after the block has ended, and job lines of another queue, count for nothing.
  EXPECT_EQ(parse_queue_state("printer Plotter_A is idle.\nPlotter_AB-3 x 1 d\nPlotter_A-x1 x 1 d\n"
                              "Plotter_A-7 x 1 d\n\tUnable to open device\n",
                              "Plotter_A"),
            (QueueState{false, false, false, 1}));
  // A queue that is not mentioned gives none, which differs from the idle state above: unknown is
  // not the same as ready.
  EXPECT_EQ(parse_queue_state("printer Other is idle.\n", "Plotter_A"), std::nullopt);
  EXPECT_EQ(parse_queue_state("", "Plotter_A"), std::nullopt);
}

TEST(PrintQueueParsers, UnqueuedDevices) {
  // The label joins the two parts of the URI with a blank, decodes %20 and drops the query.
  EXPECT_EQ(unqueued_label("usb://Graphtec/CE6000-60%20Plus?serial=12"), "Graphtec CE6000-60 Plus");
  EXPECT_EQ(unqueued_label("usb://Roland%20DG/GS-24"), "Roland DG GS-24");
  // The second argument is a listing of existing queues. The Roland device appears there with the
  // same URI and is left out; "usb:/x" lacks the double slash, and the last two lines are not USB
  // URIs.
  auto list = parse_unqueued(
      "direct usb://Graphtec/CE6000-60%20Plus?serial=12 \"Graphtec CE6000-60 Plus\"\n"
      "direct usb://Roland/GS-24?serial=A1 \"Roland GS-24\"\n"
      "direct usb:/x \"one slash\"\n"
      "network socket\n"
      "direct hp:/usb/x \"other scheme\"\n",
      "device for Roland_GS24: usb://Roland/GS-24?serial=A1\n");
  // One of the five lines is left: a USB device that no queue points at yet.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (UnqueuedDevice{"usb://Graphtec/CE6000-60%20Plus?serial=12", "Graphtec CE6000-60 Plus"}));
  EXPECT_EQ(to_json(list[0]).dump(),
            R"({"target":"usb://Graphtec/CE6000-60%20Plus?serial=12","label":"Graphtec CE6000-60 Plus"})");
}

// ---- runners with stand-in tools ----

struct Runners : ::testing::Test {
  // Each test adds its scripts here and then calls only() before running anything.
  test::FakeTools tools;
  void SetUp() override {
    zeft::prepare_process();
    // Without this, trouble remembered from an earlier test could swallow the warning a test
    // expects.
    forget_print_system_trouble();
  }
};

TEST_F(Runners, ToolPastItsLimitIsKilledAndReaped) {
  // The script records its own process id and that of a background child, then waits, so both can
  // be looked for after the limit.
  tools.add("slowtool", "echo $$ > " + tools.file("pid").string() + "\nsleep 30 &\necho $! > " +
                            tools.file("child").string() + "\nwait");
  tools.only();
  auto started = std::chrono::steady_clock::now();
  auto r = run_with_time_out("slowtool", {}, 300ms);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(r.has_value());
  // The lower bound shows that the full limit was granted; the upper one lies far below the 30
  // seconds of the sleep, so the tool must have been stopped.
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 3s);
  // The tool itself must be gone on return, because the runner waits for it; the child has another
  // parent and is given time below.
  EXPECT_TRUE(test::process_gone(test::read_text(tools.file("pid"))));
  auto child = test::read_text(tools.file("child"));
  // The child ends once its group is killed; it may take a while to be gone on a busy machine.
  for (int i = 0; i < 3000 && !test::process_gone(child); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(test::process_gone(child));
}

TEST_F(Runners, LpstatAnswerAndArguments) {
  // Puts a bar after each argument, so "a b" shows up as one argument and not two. The tool then
  // writes to its error stream, tries to read input and exits with 3.
  tools.add("lpstat", "printf '%s|' \"$@\"; echo; echo 'lpstat: trouble' >&2; read x && echo stdin-not-null; exit 3");
  tools.only();
  auto r = run_lpstat({"-p", "a b", "-o"});
  ASSERT_TRUE(r.has_value());
  // A status of 3 is still a normal exit: the code is present and only success is false.
  EXPECT_TRUE(r->exited_normally);
  EXPECT_EQ(r->exit_code, std::optional<int>(3));
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->out, "-p|a b|-o|\n");  // standard input is the null device: `read` gets nothing
  EXPECT_EQ(r->err, "lpstat: trouble\n");
}

TEST_F(Runners, TalkativeToolIsReadWhole) {
  // Each line is 54 bytes with its line end, so 5000 lines make 270000 bytes. That exceeds the
  // 65536 a Linux pipe holds by default, so a runner that waited for the exit before reading would
  // leave the tool stuck.
  tools.add("lpstat",
            "awk 'BEGIN { for (i = 1; i <= 5000; i++) printf \"device for Queue_%05d: socket://127.0.0.1:9100/%05d\\n\", "
            "i, i }'");
  tools.only();
  auto raw = run_lpstat({"-v"});
  ASSERT_TRUE(raw.has_value());
  EXPECT_GE(raw->out.size(), 200u * 1024);
  // Captured from here on, after the raw run, so the log shows what a single listing writes.
  test::LogCapture log(cups_log_target);
  auto queues = list_print_queues(with_serial({serial_port}));
  ASSERT_EQ(queues.size(), 5001u);
  // Index 4999 is the last queue and 5000 the port, which shows that nothing was cut off and that
  // ports come after queues.
  EXPECT_EQ(queues[4999].queue, "Queue_05000");
  EXPECT_EQ(queues[5000], serial_port);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"info plot: `lpstat -v` listed 5000 print queue(s)"}));
}

TEST_F(Runners, MissingLpstatDidNotAnswer) {
  // No script was added, so `lpstat` cannot be started and the runner returns nothing.
  tools.only();
  test::LogCapture log(cups_log_target);
  auto queues = list_print_queues(with_serial({serial_port}));
  // The port is still listed, and the print-system fault appears only in the log.
  EXPECT_EQ(queues, (std::vector<QueueDevice>{serial_port}));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"warning plot: `lpstat -v` did not answer; no print queues listed"}));
  // The other readers treat a missing tool as no information and raise no error.
  EXPECT_EQ(default_printer(), std::nullopt);
  EXPECT_EQ(queue_state("Plotter_A", with_serial()), std::nullopt);
  EXPECT_TRUE(list_unqueued_usb().empty());
}

TEST_F(Runners, FailedLpstatStillGivesWhatItListed) {
  // Prints a usable line and then fails, so the queue must be kept and the warning logged in the
  // same listing.
  tools.add("lpstat", "echo 'device for Half: socket://127.0.0.1:9100'; echo '  lpstat: partly broken ' >&2; exit 2");
  tools.only();
  test::LogCapture log(cups_log_target);
  auto queues = list_print_queues(with_serial());
  ASSERT_EQ(queues.size(), 1u);
  EXPECT_EQ(queues[0].queue, "Half");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning plot: `lpstat -v` failed (exit 2) — the print system did not answer, which is "
                             "not the same as this computer having no printers: lpstat: partly broken"}));
  // A tool ended by a signal has no exit code, which the message shows as "?", and with no error
  // text it ends without a colon and reason.
  tools.add("lpstat", "kill -9 $$");
  // This warning appears although one was logged just before, because its text differs from the
  // remembered one.
  test::LogCapture killed(cups_log_target);
  list_print_queues(with_serial());
  EXPECT_EQ(killed.lines(), (std::vector<std::string>{
                                "warning plot: `lpstat -v` failed (exit ?) — the print system did not answer, which "
                                "is not the same as this computer having no printers"}));
}

TEST_F(Runners, PrintSystemTroubleIsLoggedWhenItStartsOrChangesNotOnEveryPoll) {
  tools.add("lpstat", "echo 'lpstat: Scheduler is not running.' >&2; exit 1");
  tools.only();
  const std::string stopped =
      "warning plot: `lpstat -v` failed (exit 1) — the print system did not answer, which is not the same as this "
      "computer having no printers: lpstat: Scheduler is not running.";
  test::LogCapture log(cups_log_target);
  // Three polls with the same trouble give one line: the first stores the text and the next two
  // find it unchanged.
  for (int poll = 0; poll < 3; ++poll) list_print_queues(with_serial());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{stopped}));

  // A different exit code makes a different text, so it is logged once more, and its repeat is
  // not.
  tools.add("lpstat", "exit 2");
  list_print_queues(with_serial());
  list_print_queues(with_serial());
  // A success logs its count and clears the memory, so the old trouble below counts as new
  // although its text was logged before.
  tools.add("lpstat", "echo 'device for q: socket://127.0.0.1:9100'");
  list_print_queues(with_serial());
  tools.add("lpstat", "echo 'lpstat: Scheduler is not running.' >&2; exit 1");
  list_print_queues(with_serial());
  list_print_queues(with_serial());
  // Seven more listings than lines would be silent; what remains is the first fault, the changed
  // fault, the recovery and the fault's return, in that order.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{stopped,
                                      "warning plot: `lpstat -v` failed (exit 2) — the print system did not answer, "
                                      "which is not the same as this computer having no printers",
                                      "info plot: `lpstat -v` listed 1 print queue(s)", stopped}));
}

TEST_F(Runners, FindPrintQueueRefusals) {
  // The second queue has "NUL:" as its URI. The name ends at the first colon, so the URI's own
  // colon stays with it.
  tools.add("lpstat", "echo 'device for q: socket://127.0.0.1:9100'; echo 'device for Nul_Q: NUL:'");
  tools.only();
  const std::string bad_name = "that is not the name of a print queue on this computer";
  // Four ways to break the name rule: a forbidden character, a leading dash, 129 characters, and
  // blanks that trim to nothing. All get the same message.
  for (std::string name : {std::string("Plotter#2"), std::string("-x"), std::string(129, 'p'), std::string("  ")}) {
    auto r = find_print_queue(name, with_serial());
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), transport_failure(code_device_unreachable, bad_name)) << name;
  }
  // Blanks around the name are trimmed before the comparison, so this finds "q".
  auto found = find_print_queue(" q ", with_serial());
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found->queue, "q");
  // The message lists the names in listing order with the port last, which is what the supplied
  // port is for.
  auto missing = find_print_queue("NoSuchQ", with_serial({serial_port}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            transport_failure(code_device_unreachable,
                              "`NoSuchQ` is not one of this computer's print queues (q, Nul_Q, com:/dev/ttyUSB0). "
                              "Choose the machine again — it may have been removed or renamed since the list was "
                              "made."));
  // The name is valid and listed, so this refusal comes from the URI, and the text quotes that URI
  // in brackets.
  auto away = find_print_queue("Nul_Q", with_serial());
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error(),
            transport_failure(code_destination_not_a_machine,
                              "`Nul_Q` is set up so that it throws the job away instead of sending it to a machine "
                              "(NUL:). Nothing was sent. Point the queue back at the plotter in the system's printer "
                              "settings — a cutting pattern must not be written to disk."));
  // A failed `lpstat` with no output and no ports leaves an empty list, so even the name that was
  // found before now gets the advice to add a printer.
  tools.add("lpstat", "exit 1");
  auto none = find_print_queue("q", with_serial());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), transport_failure(code_device_unreachable,
                                            "this computer has no print queues. Add the plotter in the system's "
                                            "printer settings first — on Linux it appears as a USB printer, not as a "
                                            "serial port."));
}

// ---- against a private CUPS ----

struct Cups : ::testing::Test {
  // Built anew for each test, since the test framework makes a fresh fixture object every time;
  // queues made in one test do not reach the next.
  test::CupsTestServer cups;
  void SetUp() override {
    zeft::prepare_process();
    forget_print_system_trouble();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // server.
    ASSERT_TRUE(cups.running()) << cups.error();
  }
};

TEST_F(Cups, QueuesInLpstatOrderAndTheFileQueuesRefused) {
  // The queues are made in the order q, F, G but expected as F, G, q: the listing keeps the order
  // `lpstat` prints, not the order of creation.
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "q", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "F", "-E", "-v", "file:///dev/null"}), 0);
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "G", "-E", "-v", "file:/srv/plots/out.plt"}), 0);
  auto queues = list_print_queues(with_serial());
  ASSERT_EQ(queues.size(), 3u);
  // lpstat lists a file: URI without its scheme; the user interface is handed exactly that text.
  EXPECT_EQ(queues[0], (QueueDevice{"F", "F", "///dev/null", {}}));
  EXPECT_EQ(queues[1], (QueueDevice{"G", "G", "/srv/plots/out.plt", {}}));
  EXPECT_EQ(queues[2], (QueueDevice{"q", "q", "socket://127.0.0.1:9", {}}));
  // The lookup judges the URI and opens no connection, so it succeeds although nothing needs to
  // listen at that address.
  EXPECT_TRUE(find_print_queue(" q ", with_serial()));
  // Both URIs arrive here as bare paths, so it is the rule for a leading slash that refuses them,
  // not the one for "file:".
  for (const char* name : {"F", "G"}) {
    auto file = find_print_queue(name, with_serial());
    ASSERT_FALSE(file) << name;
    EXPECT_EQ(file.error().code, code_destination_not_a_machine) << name;
    EXPECT_NE(file.error().message.find("it writes the job to a file instead of sending it to a machine"),
              std::string::npos)
        << file.error().message;
  }
}

TEST_F(Cups, NoQueueWarnsWithLpstatsReason) {
  test::LogCapture log(cups_log_target);
  // A server without queues makes `lpstat -v` exit with 1, so this counts as trouble and is logged
  // as a warning, not as a listing of 0 queues.
  EXPECT_TRUE(list_print_queues(with_serial()).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  // The start is this program's wording and the end is the reason from the real `lpstat`; together
  // they show that the reason is passed on.
  EXPECT_TRUE(log.lines()[0].starts_with("warning plot: `lpstat -v` failed (exit 1) — ")) << log.lines()[0];
  EXPECT_TRUE(log.lines()[0].ends_with(": lpstat: No destinations added.")) << log.lines()[0];
}

TEST_F(Cups, DefaultPrinterAndQueueState) {
  ASSERT_EQ(cups.tool("lpadmin", {"-p", "Plotter_A", "-E", "-v", "socket://127.0.0.1:9"}), 0);
  // A queue alone does not make a default; one has to be set, as the next step does.
  EXPECT_EQ(default_printer(), std::nullopt);
  ASSERT_EQ(cups.tool("lpadmin", {"-d", "Plotter_A"}), 0);
  EXPECT_EQ(default_printer(), std::optional<std::string>("Plotter_A"));
  // A disabled queue still accepts jobs but does not print them, so the two jobs below stay and
  // can be counted reliably.
  ASSERT_EQ(cups.tool("cupsdisable", {"Plotter_A"}), 0);
  ASSERT_EQ(cups.tool("lp", {"-d", "Plotter_A", "-o", "raw", "/etc/hostname"}), 0);
  ASSERT_EQ(cups.tool("lp", {"-d", "Plotter_A", "-o", "raw", "/etc/hostname"}), 0);
  // The result is paused with 2 jobs and no error, since disabling a queue is not a fault in
  // itself.
  EXPECT_EQ(queue_state("Plotter_A", with_serial()), (QueueState{true, false, false, 2}));
  EXPECT_EQ(queue_state("Unknown_Q", with_serial()), std::nullopt);
  // Deleting the queue takes the default with it, so the reader must fall back to none.
  ASSERT_EQ(cups.tool("lpadmin", {"-x", "Plotter_A"}), 0);
  EXPECT_EQ(default_printer(), std::nullopt);
}

TEST_F(Cups, MakeThePlottersQueueForAnUnqueuedUsbDevice) {
  test::FakeTools tools;
  tools.add("lpinfo", "echo 'direct usb://Graphtec/CE6000-60%20Plus?serial=12 \"Graphtec CE6000-60 Plus\"'");
  tools.first();
  const std::string target = "usb://Graphtec/CE6000-60%20Plus?serial=12";
  // The device counts as unqueued because no queue on the fresh server has its URI.
  EXPECT_EQ(list_unqueued_usb(), (std::vector<UnqueuedDevice>{{target, "Graphtec CE6000-60 Plus"}}));
  EXPECT_EQ(make_plotter_queue(target), (std::expected<std::string, std::string>("ZEFT_plotter")));
  std::string listed;
  // Asks the server directly, so the new queue is confirmed without relying on the code under
  // test.
  cups.tool("lpstat", {"-v"}, &listed);
  EXPECT_EQ(listed, "device for ZEFT_plotter: " + target + "\n");
  const std::string no_such = "ZEFT_PLOT_NO_SUCH_DEVICE: that device is not one this computer lists without a queue";
  // `lpinfo` still reports the device, but a queue now has its URI, so it drops out of the list. A
  // second request for it is then refused like an unknown device, and no second queue is made.
  EXPECT_TRUE(list_unqueued_usb().empty());
  EXPECT_EQ(make_plotter_queue(target), std::unexpected(no_such));
  EXPECT_EQ(make_plotter_queue("usb://Nobody/Nothing"), std::unexpected(no_such));
  // lpadmin that fails
  tools.add("lpinfo", "echo 'direct usb://Other/Cutter \"x\"'");
  tools.add("lpadmin", "exit 1");
  EXPECT_EQ(make_plotter_queue("usb://Other/Cutter"),
            std::unexpected(std::string("ZEFT_PLOT_QUEUE_FAILED: lpadmin did not make the queue")));
}
