/*
 * Supplies both ends of a plot send for tests. fixture_driver and zigzag_job make a matching
 * driver and job, and job_longer_than compiles such jobs until the stream reaches a wanted size.
 * Listener and read_master collect the bytes that arrive over a socket or a terminal. InvokeTest
 * runs each command in a child process and turns its output into an Answer; the calls of one test
 * share the data folder, so a driver installed by one call is on disk for the next.
 */
#pragma once
// Helpers for the send-road tests: fixture drivers, zig-zag jobs, a loopback
// listener, a pseudo-terminal reader and `zeft-invoke` run as a child with a
// private data folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/parse_driver.hpp"
#include "emit/compile_plot_job.hpp"
#include "lib/json.hpp"
#include "lib/process.hpp"
#include "plot_json/job_json.hpp"
#include "test_support/loopback_port.hpp"
#include "test_support/temp_dir.hpp"
#include "transport/child_process.hpp"

namespace zeft::plot::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using transport::ChildInput;
using transport::ChildProcess;

// The fixture drivers: one that declares all three connections, an untested
// copy of it, and one that reaches its machine only through a print queue.
inline std::string fixture_driver(const std::string& id, const std::string& status, const std::string& transports) {
  // The revision is 3 because zigzag_job asks for driver_revision 3; change both together. The
  // verified_on line appears only with the status "verified". The transports text is inserted as
  // raw TOML, so it must be a whole array such as kThreeWays.
  return "schema = 1\n"
         "id = \"" + id + "\"\n"
         "revision = 3\n"
         "label = \"Three Ways " + id + "\"\n"
         "vendor = \"Testmaker\"\n"
         "model = \"TW\"\n"
         "status = \"" + status + "\"\n" +
         (status == "verified" ? "verified_on = \"2024-05-01\"\n" : "") +
         "provenance = { documents = [{ title = \"Manual\", retrieved = \"2024-01-02\" }] }\n"
         "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false, origin = { corner = "
         "\"lower-left\", across_positive = \"away\" } }\n"
         "limits = { max_across_in = 24, max_feed_in = 100 }\n"
         "language = { dialect = \"hpgl\" }\n"
         "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = "
         "[\"PU0,0;\"] }\n"
         "capabilities = { tools = 1, arcs = false, cross_cut = false }\n"
         "end_of_job = { owner = \"host\" }\n"
         "transport = " + transports + "\n";
}
inline const std::string kThreeWays =
    "[{ kind = \"tcp_raw\", port = 9100 }, { kind = \"usb_print\" }, { kind = \"serial\", baud = [9600, 38400] }]";

// An open zig-zag of n points along the roll.
inline Json zigzag_job(const std::string& driver, int n) {
  // Points advance 0.01 in x while y alternates between 1 and 1.3. For n = 3 they are (1, 1),
  // (1.01, 1.3) and (1.02, 1), so the witness below is 0.02 wide and 0.3 high. A single point has
  // no height, hence the n > 1 case there.
  Json points = Json::array();
  for (int i = 0; i < n; ++i) points.push_back(Json::array({1 + i * 0.01, 1 + (i % 2) * 0.3}));
  return Json{{"driver_id", driver},
              {"driver_revision", 3},
              {"settings",
               {{"copies", 1}, {"multi_cut", 1}, {"sort", "database"}, {"start_point", "current"}, {"mirror", false},
                {"axis_swap", false}, {"cut_by_colour", false}}},
              {"blank", {{"width_in", 60}, {"height_in", 20}, {"at_y_in", 0}}},
              {"contours", Json::array({Json{{"id", "z"}, {"colour", "#009846"}, {"closed", false}, {"points", points}}})},
              {"witness", {{"width_in", (n - 1) * 0.01}, {"height_in", n > 1 ? 0.3 : 0.0}}},
              {"tolerance_in", 0.005}};
}

// The smallest zig-zag whose stream is longer than `above` bytes.
inline Json job_longer_than(std::uint64_t above, std::uint64_t at_most) {
  auto driver = plotter::parse_driver(fixture_driver("test-three-ways", "verified", kThreeWays));
  if (!driver) throw std::runtime_error(driver.error().message);
  // The step grows with n to limit the number of compilations: 1 up to n = 49, 2 from n = 50, 3
  // from n = 100. The result is therefore the first length tried that fits. Below 5000 points the
  // line ends before x = 51, inside the 60 inch blank.
  for (int n = 2; n < 5000; n += 1 + n / 50) {
    Json job = zigzag_job("test-three-ways", n);
    auto read = plotter::json::read_plot_job(job);
    if (!read) throw std::runtime_error(read.error());
    auto compiled = plotter::compile_plot_job(*read, driver->driver, false);
    if (!compiled) throw std::runtime_error(compiled.error().message);
    if (compiled->bytes_len > above) {
      // The range excludes `above` and includes `at_most`. Once a stream overshoots it, longer
      // zig-zags cannot help, so the search ends in the exception below.
      if (compiled->bytes_len > at_most) break;
      return job;
    }
  }
  throw std::runtime_error("no zig-zag of the wanted length");
}

// A loopback listener that takes one connection and keeps what it sends.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = zeft::test::bind_loopback(fd_);
    ::listen(fd_, 4);
    // The socket is already listening here, so a client may connect as soon as the constructor
    // returns. The 30 second limit applies to each wait, not to the whole transfer. A timeout or
    // error ends the task with the bytes gathered so far instead of failing.
    received_ = std::async(std::launch::async, [this] {
      std::string got;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) return got;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return got;
      char buf[8192];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 30000) <= 0) break;
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      ::close(c);
      return got;
    });
  }
  // The order matters: shutdown wakes a task still waiting for a connection, the wait lets it
  // finish with fd_, and only then is the descriptor closed. With a connection already accepted,
  // the wait lasts until the peer closes or stays silent for 30 seconds.
  ~Listener() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (received_.valid()) received_.wait();
    if (fd_ >= 0) ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // Blocks until the peer closes or a wait times out. It may be called once only, because get()
  // empties the future; the destructor checks valid() for that reason.
  std::string received() { return received_.get(); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::future<std::string> received_;
};

// The port was bound a moment ago but never listened on, so a connection to it is refused as long
// as no other process takes it.
inline std::uint16_t closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const std::uint16_t port = zeft::test::bind_loopback(fd);
  ::close(fd);
  return port;
}

// Returns early once `want` bytes are in, possibly with more, since one read takes up to 4096. At
// the time limit it returns what it has, so the caller must check the length.
inline std::string read_master(int fd, std::size_t want, std::chrono::milliseconds limit) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A failed read does not end the loop: on Linux a master gives an error while no one holds the
    // other side open, and a writer may still come.
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

struct Answer {
  // Stays -1 when the child did not start or did not exit normally.
  int exit = -1;
  Json value;
  std::vector<std::uint64_t> progress;  // the `sent` of each progress event, in order
  std::string err;
};

// Runs the program's own dispatcher through `zeft-invoke` with a private data
// folder and a resource folder without shipped drivers.
class InvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_process();
    // Expects the test binary one folder below the build root: build/tests/x leads to
    // build/tools/zeft-invoke.
    invoke_path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "zeft-invoke";
    ASSERT_TRUE(fs::exists(invoke_path)) << invoke_path << " is not built";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("ZEFT_RESOURCE_DIR", resources.path().c_str(), 1);
  }

  // Installs a driver text from the maker's catalogue.
  void install(const std::string& toml) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    auto a = invoke("plot_install_driver", Json{{"toml", toml}, {"trusted", true}});
    ASSERT_EQ(a.exit, 0) << a.value.dump();
  }

  fs::path installed() const { return data.path() / "app.zeft.cutter" / "drivers"; }

  Answer invoke(const std::string& name, const Json& args) {
    auto child = ChildProcess::start(invoke_path.string(), {name, args.dump()}, ChildInput::null_device);
    if (!child) return {};
    auto run = child->run_to_end(60s, 10ms);
    Answer a;
    a.exit = run.exit.exited_normally ? run.exit.exit_code : -1;
    // With exceptions off, output that is not JSON gives a discarded value, so a test can still
    // look at the exit status and err.
    a.value = Json::parse(run.out, nullptr, false);
    a.err = run.err;
    std::istringstream lines(run.err);
    std::string line;
    const std::string prefix = "event plot://progress ";
    while (std::getline(lines, line)) {
      if (line.rfind(prefix, 0) == 0) a.progress.push_back(Json::parse(line.substr(prefix.size()))["sent"]);
    }
    return a;
  }

  // Previews the job and answers its digest.
  std::string preview_sha(const Json& job) {
    auto p = invoke("plot_preview", Json{{"job", job}});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(p.exit, 0) << p.value.dump();
    return p.value.value("sha256", std::string());
  }

  // The plot service's log lines, "[LEVEL] message", with every "ms" value as 0.
  std::vector<std::string> plot_log(const std::string& containing = "plot_send") {
    // A log that does not exist yet gives an empty list.
    std::ifstream in(data.path() / "app.zeft.cutter" / "logs" / "ZEFT Software.log");
    std::vector<std::string> out;
    std::string line;
    const std::string target = "[zeft_cutter_lib::plot]";
    static const std::regex ms("\"ms\":[0-9]+");
    while (std::getline(in, line)) {
      auto at = line.find(target);
      if (at == std::string::npos || line.find(containing) == std::string::npos) continue;
      // Durations differ from run to run; with "ms":137 turned into "ms":0, tests can compare
      // whole lines.
      out.push_back(std::regex_replace(line.substr(at + target.size()), ms, "\"ms\":0"));
    }
    return out;
  }

  fs::path invoke_path;
  zeft::test::TempDir data;
  zeft::test::TempDir resources;  // no shipped drivers: only the fixtures
};

}  // namespace zeft::plot::test
