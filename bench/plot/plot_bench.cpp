// plot_bench: how long a whole cutting kit takes to preview and to read back.
// See README.md ("Benchmarks") for the variables and columns.
//
//   plot_bench --csv DIR [--invoke ZEFT-INVOKE] [--runs N] [--kits 125,250,500,1000]
//
// Each kit (make_plot_kit: closed contours of 240 points) is timed, JSON text in:
//   compile    plot_job_from_text, then plot_preview (the command's body) to its stats;
//   read back  plot_job_from_text, then the send path's resolve_driver and
//              simulate_plot_job, the whole read-back check;
// and, with --invoke, the same through the zeft-invoke process (start and exit
// included): `plot_preview @FILE`, and `plot_send @FILE` with a digest that cannot
// match, so the read-back runs in full and the send stops before any transport.
// Every run must give the same digest and a passing check. Exit 0 when all did,
// 1 when a run was refused or disagreed, 2 for a usage or file error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/simulate_plot_job.hpp"
#include "lib/app_handle.hpp"
#include "plot/driver_catalogue.hpp"
#include "plot/plot_preview.hpp"
#include "plot_json/job_json.hpp"
#include "plot_kit.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// POSIX leaves it to the program to declare this variable. invoke() copies it to build the child's
// environment.
extern char** environ;

namespace {

// Drops every event and reports success, so the preview and the driver lookup can run without a
// window to listen.
class NoEvents final : public zeft::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const zeft::Json&) override { return {}; }
};

// This process's processor time so far: the wall time less any wait for the
// core, which on a shared machine is most of the spread between runs.
double cpu_ms_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting does not disturb the caller's samples. An even count averages the
// middle two: 1, 2, 3 and 10 give 2.5, where a mean would be pulled to 4 by the one slow run.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One bad item voids the whole list: "125,x" gives an empty result, which main reports as a usage
// error. Empty items are passed over, so "125,,500" gives two kits.
std::vector<std::size_t> parse_kits(const std::string& text) {
  std::vector<std::size_t> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(item.c_str(), &end, 10);
    // The three tests refuse text with no digits, digits with something after them such as "12x",
    // and a count of 0.
    if (end == item.c_str() || *end != '\0' || n == 0) return {};
    out.push_back(static_cast<std::size_t>(n));
  }
  return out;
}

bool write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as empty text, which the callers then find to lack the digest
// they look for.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder removed with everything below it.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the X's in place, so it needs a writable string. On failure path_ stays
    // empty, which main checks before using the folder.
    std::string pattern = (fs::temp_directory_path() / "zeft-plot-bench-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~Scratch() {
    // The error code keeps a failed removal from throwing out of the destructor, which would end
    // the program.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Invoked {
  int status = -1;  // the exit status, -1 when it could not be started or did not exit
  std::string out;  // standard output
  double ms = 0;    // start to exit
};

// One zeft-invoke process, its resources and data in the scratch folder.
Invoked invoke(const fs::path& tool, const fs::path& scratch, const std::string& command, const fs::path& args) {
  const fs::path out_path = scratch / "invoke.out";
  const std::string resource_env = "ZEFT_RESOURCE_DIR=" + (scratch / "resources").string();
  const std::string data_env = "XDG_DATA_HOME=" + (scratch / "xdg").string();
  std::vector<std::string> env_text;
  // The inherited values of these two variables are left out before the new ones are added. With
  // both present, which one the child sees would depend on how it looks them up.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("ZEFT_RESOURCE_DIR=") || v.starts_with("XDG_DATA_HOME=")) continue;
    env_text.emplace_back(v);
  }
  env_text.push_back(resource_env);
  env_text.push_back(data_env);
  std::vector<char*> envp;
  // The pointers lead into the strings of env_text, so they are taken only once that vector has
  // stopped growing; a later push_back could move the strings and leave them dangling.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // argv needs writable characters, so the texts are copied into locals that live until the spawn
  // has returned.
  std::string tool_text = tool.string();
  std::string command_text = command;
  std::string args_text = "@" + args.string();
  char* argv[] = {tool_text.data(), command_text.data(), args_text.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to a file and not a pipe, so the child cannot stall on a full pipe while this
  // process only waits for it. O_TRUNC clears the output of the run before.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Invoked result;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool_text.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. The result then keeps status -1, which matches
  // neither exit status that the callers expect.
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return result;
  // The clock is read before the output file, so reading it back is not charged to the tool.
  result.ms = ms_since(start);
  // A child ended by a signal has no exit status and stays at -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = read_file(out_path);
  return result;
}

// One row of the results for a kit, its times being medians over the runs. The two invoke figures
// stay empty without --invoke, which is not the same as a time of 0.
struct KitFigures {
  std::size_t contours = 0, points = 0, bytes = 0;
  double compile_ms = 0, readback_ms = 0;
  double compile_cpu_ms = 0, readback_cpu_ms = 0;
  std::optional<double> invoke_compile_ms, invoke_readback_ms;
  std::string sha256;
};

int usage(const std::string& why) {
  std::fprintf(stderr,
               "plot_bench: %s\nusage: plot_bench --csv DIR [--invoke ZEFT-INVOKE] [--runs N] "
               "[--kits 125,250,500,1000]\n",
               why.c_str());
  return 2;
}

// For a run that was refused or disagreed: status 1, where usage() gives 2.
int failed(const std::string& why) {
  std::fprintf(stderr, "plot_bench: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path csv_dir, tool;
  int runs = 7;
  std::vector<std::size_t> kits = {125, 250, 500, 1000};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + a);
    const std::string v = argv[++i];
    if (a == "--csv") {
      csv_dir = v;
    } else if (a == "--invoke") {
      tool = v;
    } else if (a == "--runs") {
      // atoi gives 0 for text that is no number, so the test below refuses that as well as 0 and
      // negative counts.
      runs = std::atoi(v.c_str());
      if (runs < 1) return usage("--runs takes a whole number of at least 1");
    } else if (a == "--kits") {
      kits = parse_kits(v);
      if (kits.empty()) return usage("--kits takes contour counts separated by commas, e.g. 125,500");
    } else {
      return usage("unknown option " + a);
    }
  }
  if (csv_dir.empty()) return usage("--csv is required");
  // Tested before any timing, so a wrong path does not come to light only after all the in-process
  // runs.
  if (!tool.empty() && access(tool.c_str(), X_OK) != 0) return usage("zeft-invoke is not at " + tool.string());

  // The folder goes when main returns, on the error paths too. Leaving through exit() instead
  // would skip the destructor and leave it behind.
  Scratch scratch;
  if (scratch.path().empty()) return usage("no temporary folder could be made");
  std::error_code ec;
  // Errors from these calls are not looked at one by one; if the drivers folder is missing,
  // writing the driver file below fails and stops the program.
  fs::create_directories(scratch.path() / "resources" / "drivers", ec);
  fs::create_directories(scratch.path() / "data", ec);
  fs::create_directories(scratch.path() / "xdg", ec);
  fs::create_directories(csv_dir, ec);
  // The file is named after the driver's id and lies in the resource folder given both to the
  // AppHandle here and to the spawned tool, so the two work from the same driver.
  const fs::path driver_path =
      scratch.path() / "resources" / "drivers" / (std::string(zeft::bench::kKitDriverId) + ".toml");
  if (!write_file(driver_path, zeft::bench::plot_kit_driver_text())) return usage("cannot write " + driver_path.string());

  NoEvents events;
  const zeft::AppHandle app(events, zeft::AppHandle::Places{scratch.path() / "resources", scratch.path() / "data"});

  std::printf("plot_bench: kits of closed %zu-point contours, median of %d runs, one process%s\n",
              zeft::bench::kKitPointsPerContour, runs, tool.empty() ? "" : " and through zeft-invoke");
  std::printf("%8s %8s %9s %11s %13s %11s %13s %12s %12s  %s\n", "contours", "points", "json_kb", "compile_ms",
              "ms/1k_points", "readback_ms", "ms/1k_points", "invoke_cmp", "invoke_rb", "sha256");
  // Holds a kit together with its samples, because the runs of the different kits are interleaved
  // and each sample must find its way back to its own kit.
  struct KitRuns {
    zeft::bench::PlotKit kit;
    KitFigures f;
    std::vector<double> compile_ms, readback_ms, compile_cpu_ms, readback_cpu_ms;
  };
  std::vector<KitRuns> timed;
  for (const std::size_t contours : kits) {
    KitRuns k;
    k.kit = zeft::bench::make_plot_kit(contours);
    k.f.contours = k.kit.contours;
    k.f.points = k.kit.points;
    k.f.bytes = k.kit.job_text.size();
    timed.push_back(std::move(k));
  }
  // The kits take turns run by run, so that a change in the machine's load
  // lands on every kit alike instead of on whichever kit ran at the time.
  for (int r = 0; r < runs; ++r) {
    for (KitRuns& k : timed) {
      const zeft::bench::PlotKit& kit = k.kit;
      KitFigures& f = k.f;
      const std::size_t contours = kit.contours;
      {
        const auto start = Clock::now();
        const double cpu_start = cpu_ms_now();
        auto job = zeft::plotter::json::plot_job_from_text(kit.job_text);
        if (!job) return failed(fmt::format("the {}-contour kit was refused: {}", contours, job.error()));
        auto preview = zeft::plot::plot_preview(app, *job);
        if (!preview) {
          return failed(fmt::format("the {}-contour preview was refused: {}", contours, preview.error().message));
        }
        // Taken out before the clock is read, so the compile figure includes getting at the stats.
        // The digest and count checks come after it and are not timed.
        const zeft::Json stats = (*preview)["stats"];
        k.compile_ms.push_back(ms_since(start));
        k.compile_cpu_ms.push_back(cpu_ms_now() - cpu_start);
        const std::string sha = (*preview)["sha256"].get<std::string>();
        // The first run sets the kit's digest. Each later preview, the read-back and the
        // zeft-invoke runs are all held against it.
        if (f.sha256.empty()) f.sha256 = sha;
        if (sha != f.sha256) return failed(fmt::format("the {}-contour kit gave two digests", contours));
        // Only a lower bound: the preview may count more contours than the kit holds, but fewer
        // would mean that some were lost.
        if (stats["contours"].get<std::uint64_t>() < contours) {
          return failed(fmt::format("the {}-contour preview counts {} contours", contours, stats["contours"].dump()));
        }
      }
      {
        const auto start = Clock::now();
        const double cpu_start = cpu_ms_now();
        // Parsed again from the text instead of reusing the job above, so the read-back time
        // stands for the whole path and does not lean on work already done by the preview.
        auto job = zeft::plotter::json::plot_job_from_text(kit.job_text);
        if (!job) return failed(fmt::format("the {}-contour kit was refused: {}", contours, job.error()));
        auto driver = zeft::plot::resolve_driver(app, job->driver_id);
        if (!driver) return failed(fmt::format("the bench driver did not load: {}", driver.error().message));
        auto report = zeft::plotter::simulate_plot_job(*job, driver->driver);
        // The times are taken before the report is examined, so building an error message never
        // enters them.
        k.readback_ms.push_back(ms_since(start));
        k.readback_cpu_ms.push_back(cpu_ms_now() - cpu_start);
        if (!report) {
          return failed(fmt::format("the {}-contour read-back was refused: {}", contours, report.error().message));
        }
        if (!report->passed) {
          return failed(fmt::format("the {}-contour read-back found: {}", contours,
                                    zeft::plotter::read_back_refusal(*report).message));
        }
        // A passing report alone could be about a different job; equal digests tie it to the bytes
        // the preview produced.
        if (report->job.sha256 != f.sha256) {
          return failed(fmt::format("the {}-contour read-back checked other bytes than the preview", contours));
        }
      }
    }
  }

  std::vector<KitFigures> all;
  for (KitRuns& k : timed) {
    const zeft::bench::PlotKit& kit = k.kit;
    KitFigures& f = k.f;
    const std::size_t contours = kit.contours;
    f.compile_ms = median(k.compile_ms);
    f.readback_ms = median(k.readback_ms);
    f.compile_cpu_ms = median(k.compile_cpu_ms);
    f.readback_cpu_ms = median(k.readback_cpu_ms);

    // The process runs start only after all the in-process ones, and go kit by kit. Their figures
    // are therefore not spread over changes in machine load as the others are.
    if (!tool.empty()) {
      const fs::path preview_args = scratch.path() / "preview.json";
      const fs::path send_args = scratch.path() / "send.json";
      // The kit's text is already JSON, so it is spliced in unquoted as the value of "job". Both
      // files are written once per kit and reused by all its runs, outside the timing.
      if (!write_file(preview_args, R"({"job":)" + kit.job_text + "}") ||
          !write_file(send_args, R"({"job":)" + kit.job_text +
                                     R"(,"device":{"kind":"tcp","host":"127.0.0.1","port":9100},"expectSha256":")" +
                                     std::string(64, '0') + R"("})")) {
        return usage("cannot write the zeft-invoke arguments in " + scratch.path().string());
      }
      std::vector<double> invoke_compile, invoke_readback;
      // The quotes make the search match the digest only as a complete JSON string, not as part of
      // a longer one.
      const std::string digest = "\"" + f.sha256 + "\"";
      for (int r = 0; r < runs; ++r) {
        const Invoked p = invoke(tool, scratch.path(), "plot_preview", preview_args);
        // Exit 0 alone would not show that the tool compiled this kit; finding the digest in its
        // output does.
        if (p.status != 0 || p.out.find(digest) == std::string::npos) {
          return failed(fmt::format("zeft-invoke plot_preview on the {}-contour kit: exit {}, {}", contours, p.status,
                                    p.out.substr(0, 300)));
        }
        invoke_compile.push_back(p.ms);
        // Refused for the digest only after the whole read-back passed; the
        // subject is the digest of the bytes it checked.
        const Invoked s = invoke(tool, scratch.path(), "plot_send", send_args);
        // Here exit 1 is the expected result. The error code tells this refusal from others, and
        // the digest shows that the tool got as far as producing the same bytes.
        if (s.status != 1 || s.out.find("ZEFT_PLOT_JOB_CHANGED") == std::string::npos ||
            s.out.find(digest) == std::string::npos) {
          return failed(fmt::format("zeft-invoke plot_send on the {}-contour kit: exit {}, {}", contours, s.status,
                                    s.out.substr(0, 300)));
        }
        invoke_readback.push_back(s.ms);
      }
      f.invoke_compile_ms = median(invoke_compile);
      f.invoke_readback_ms = median(invoke_readback);
    }

    // Scales a time to 1000 points so that kits of different size compare: 125 contours of 240
    // points are 30000 points, so 12 ms come to 0.4 ms per 1000.
    const double per = 1000.0 / static_cast<double>(f.points);
    auto opt = [](const std::optional<double>& v) { return v ? fmt::format("{:.1f}", *v) : std::string("-"); };
    std::printf("%8zu %8zu %9.0f %11.1f %13.3f %11.1f %13.3f %12s %12s  %s\n", f.contours, f.points,
                static_cast<double>(f.bytes) / 1024.0, f.compile_ms, f.compile_ms * per, f.readback_ms,
                f.readback_ms * per, opt(f.invoke_compile_ms).c_str(), opt(f.invoke_readback_ms).c_str(),
                f.sha256.c_str());
    std::fflush(stdout);
    all.push_back(f);
  }

  // The figures the plot dialog needs: the 500-contour kit within a keystroke,
  // and no worse than linear beyond it.
  const auto find = [&](std::size_t n) -> const KitFigures* {
    for (const auto& f : all) {
      if (f.contours == n) return &f;
    }
    return nullptr;
  };
  if (const KitFigures* half = find(500)) {
    // The targets are judged on the wall-time medians and only printed; a missed one does not
    // change the exit status.
    std::printf("500 contours: compile %.1f ms (target 60), read back %.1f ms (target 120): %s\n", half->compile_ms,
                half->readback_ms, half->compile_ms <= 60 && half->readback_ms <= 120 ? "met" : "MISSED");
    if (const KitFigures* whole = find(1000)) {
      // Twice the contours may take at most twice the time: if the 500 kit compiles in 40 ms, the
      // 1000 kit has up to 80 ms. Both compile and read-back must hold.
      const bool linear = whole->compile_ms <= 2 * half->compile_ms && whole->readback_ms <= 2 * half->readback_ms;
      std::printf("1000 contours: %.2fx and %.2fx the 500-contour times (target at most 2x): %s\n",
                  whole->compile_ms / half->compile_ms, whole->readback_ms / half->readback_ms,
                  linear ? "met" : "MISSED");
      // Shown beside the ratios above but not judged. When the wall ratio misses and this one does
      // not, waiting for the core is the likelier cause.
      std::printf("1000 contours, processor time: %.2fx and %.2fx (compile %.1f / %.1f ms, read back %.1f / %.1f ms)\n",
                  whole->compile_cpu_ms / half->compile_cpu_ms, whole->readback_cpu_ms / half->readback_cpu_ms,
                  half->compile_cpu_ms, whole->compile_cpu_ms, half->readback_cpu_ms, whole->readback_cpu_ms);
    }
  }

  std::ofstream csv(csv_dir / "plot_bench.csv", std::ios::trunc);
  csv << "contours,points,json_bytes,runs,compile_ms,compile_ms_per_1000_points,readback_ms,"
         "readback_ms_per_1000_points,invoke_compile_ms,invoke_readback_ms,sha256,compile_cpu_ms,readback_cpu_ms\n";
  for (const auto& f : all) {
    const double per = 1000.0 / static_cast<double>(f.points);
    // A missing figure is left blank here, where the printed table has a dash, so the column holds
    // nothing but numbers.
    auto opt = [](const std::optional<double>& v) { return v ? fmt::format("{:.3f}", *v) : std::string(); };
    csv << fmt::format("{},{},{},{},{:.3f},{:.4f},{:.3f},{:.4f},{},{},{},{:.3f},{:.3f}\n", f.contours, f.points, f.bytes,
                       runs, f.compile_ms, f.compile_ms * per, f.readback_ms, f.readback_ms * per,
                       opt(f.invoke_compile_ms), opt(f.invoke_readback_ms), f.sha256, f.compile_cpu_ms,
                       f.readback_cpu_ms);
  }
  // A stream keeps its failed state, so this one test also covers a file that could not be opened.
  if (!csv) return usage("cannot write " + (csv_dir / "plot_bench.csv").string());
  std::printf("plot_bench: results in %s\n", (csv_dir / "plot_bench.csv").c_str());
  return 0;
}
