// nest_bench: runs the shared strip-packing requests through nest_parts, one
// at a time, exactly as zeft-invoke sends them, and judges every reply with
// nest_check. See README.md ("Benchmarks") for the variables and columns.
//
//   nest_bench --data DIR --csv DIR [--memory-copies N]
//
// Environment: NEST_SECONDS (time_limit_secs of every run), NEST_SEEDS
// (comma-separated seeds, one run each), NEST_ONLY (comma-separated instance
// names), NEST_PREPARATION (0 skips the preparation figures). Exit 0 when
// every call answered and every check passed, 1 when a
// call was rejected or a check failed, 2 for a usage error or a missing or
// empty folder.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "bench_log.hpp"
#include "nest/default_services.hpp"
#include "nest/nest.hpp"
#include "nesting/nest_json.hpp"
#include "lib/dispatcher.hpp"
#include "lib/log.hpp"
#include "nest_check_json.hpp"
#include "optimizer/work_counters.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Takes every event and reports success, so a command that emits progress carries on as if someone
// were listening.
class NoEvents final : public zeft::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const zeft::Json&) override { return {}; }
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // An item of blanks only is emptied here, and the next erase then starts at npos + 1, which is
    // 0, so it does no harm. "1, ,2" gives "1" and "2".
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// A variable set to the empty string counts as unset, so callers have a single case to handle.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// One nest_parts call through the program's dispatcher and command table.
zeft::Answer call_nest_parts(zeft::Dispatcher& dispatcher, const Json& request) {
  // The responder holds only a reference to this promise, which lives in this frame. The get()
  // below blocks until an answer is stored, which also makes the calls run strictly one after
  // another.
  std::promise<zeft::Answer> answered;
  auto answer = answered.get_future();
  zeft::Json args = zeft::Json::object();
  args["request"] = request;
  dispatcher.invoke(zeft::Invocation{"nest_parts", zeft::Arguments("nest_parts", std::move(args)),
                                     zeft::Responder([&answered](zeft::Answer a) { answered.set_value(std::move(a)); })});
  return answer.get();
}

std::string csv_field(const std::string& text) {
  // Text without a comma, quote or line break goes out as it is. Otherwise it is wrapped in quotes
  // and each inner quote is doubled, so a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// One row of the results: a single request with a single seed. ok starts false and is set only
// from the checker's verdict, so a run that leaves the path early counts as failed without further
// code.
struct Run {
  std::string instance, rotations, verdict, finding;
  double roll_width = 0, used = 0, l_star = 0, density = 0, density_star = 0, seconds = 0, time_limit = 0;
  double evals_per_s = 0;       // failed separations only (their log lines)
  double run_evals_per_s = 0;   // every separation of the run, over its wall time
  double iterations_per_s = 0;  // separator iterations over the run's wall time
  std::uint64_t copies = 0, placed = 0;
  std::string seed;
  bool retried = false, ok = false;
};

// A hand-made request of `copies` small parts (squares, triangles and L
// shapes in turn), for the peak memory of a large run.
Json many_copies_request(std::uint64_t copies, double seconds) {
  const Json shapes = Json::parse(R"([
      [[0,0],[1,0],[1,1],[0,1]],
      [[0,0],[1.2,0],[0,0.9]],
      [[0,0],[1,0],[1,0.4],[0.4,0.4],[0.4,1],[0,1]]])");
  Json parts = Json::array();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // The remainder goes one each to the first shapes, so the quantities add up to copies exactly:
    // 100 copies over 3 shapes give 34, 33 and 33. Fewer than 3 copies leave the later shapes with
    // quantity 0.
    const std::uint64_t q = copies / shapes.size() + (i < copies % shapes.size() ? 1 : 0);
    parts.push_back(Json{{"id", std::to_string(i)}, {"outline", shapes[i]}, {"quantity", q}});
  }
  return Json{{"parts", parts}, {"roll_width_in", 60}, {"time_limit_secs", seconds}, {"seed", 1}, {"rotations", "quarter"}};
}

// A sunburst of `n` points alternating between radii 9 and 3 in: the spiky
// outline whose preparation the time limit must bound.
zeft::nesting::NestRequest sunburst_request(int n, float seconds) {
  zeft::nesting::NestPart part;
  part.id = "sunburst-" + std::to_string(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / n;
    const double r = i % 2 != 0 ? 3.0 : 9.0;
    // The centre at (10, 10) with an outer radius of 9 keeps every coordinate between 1 and 19.
    // The outline is therefore at most 18 wide and fits the 24 in roll, so the width is no reason
    // to refuse it.
    part.outline.push_back({static_cast<float>(10.0 + r * std::cos(a)), static_cast<float>(10.0 + r * std::sin(a))});
  }
  part.quantity = 1;
  zeft::nesting::NestRequest request;
  request.parts = {part};
  request.roll_width_in = 24;
  request.time_limit_secs = seconds;
  request.seed = 1;
  return request;
}

// Processor time of the whole process, summed over its threads. With several threads at work it
// can run ahead of the wall clock.
double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall seconds of the work; its processor seconds go to *cpu (on a busy
// machine the two part, and the processor time is the work's own).
double seconds_of(const std::function<void()>& work, double* cpu = nullptr) {
  // Both clocks are read around a direct call, so the work must finish before it returns; anything
  // it left running in the background would be missed by the wall time.
  const double cpu_start = process_seconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  if (cpu != nullptr) *cpu = process_seconds() - cpu_start;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The preparation of the parts (checks, cleaning and the engine's import, as
// nest_parts does it) on one core: every shared instance, the 400-point
// sunburst, and a whole run of the 2000-point sunburst with a time limit of
// 1 s, which must be refused within 2 s.
void preparation_figures(const std::vector<fs::path>& files, const std::vector<std::string>& only,
                         const fs::path& csv_dir) {
  // The limit holds for as long as this object lives, that is until the function returns. The
  // nesting runs that main starts afterwards are not held to one core by it.
  tbb::global_control one_core(tbb::global_control::max_allowed_parallelism, 1);
  std::ofstream csv(csv_dir / "nest_bench_preparation.csv");
  csv << "what,seconds,outcome\n";
  std::printf("preparation of the parts, one core\n");
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    std::ifstream in(file);
    // With the last argument false a parse error gives a discarded value instead of an exception,
    // so one bad file becomes a row in the table and the loop goes on.
    const Json json = Json::parse(in, nullptr, false);
    // Starts out as an error, so a file that does not parse falls through to the same reporting as
    // a request that was refused, with 0 seconds.
    std::expected<zeft::nesting::NestRequest, std::string> request = std::unexpected(std::string("not JSON"));
    if (!json.is_discarded()) request = zeft::nesting::read_nest_request(json);
    std::string outcome = request ? "prepared" : request.error();
    double secs = 0, cpu = 0;
    if (request) {
      secs = seconds_of(
          [&] {
            // The prepared run itself is dropped; only the time and a possible refusal are wanted.
            // A refusal replaces the word "prepared" in the outcome column.
            auto r = zeft::nesting::prepare_run(*request, colvane::WorkLimit{}, request->time_limit_secs);
            if (!r) outcome = r.error();
          },
          &cpu);
    }
    std::printf("  %-22s %8.3f s  %s (processor time %.3f s)\n", name.c_str(), secs, outcome.c_str(), cpu);
    csv << fmt::format("{},{:.3f},{}\n", name, secs, csv_field(outcome));
  }
  {
    // A limit of 60 s is far above the 2 s named in the printed line, so the figure shows how long
    // the preparation takes and not where a limit cut it off.
    const auto request = sunburst_request(400, 60);
    std::string outcome = "prepared";
    double cpu = 0;
    const double secs = seconds_of(
        [&] {
          auto r = zeft::nesting::prepare_run(request, colvane::WorkLimit{}, request.time_limit_secs);
          if (!r) outcome = r.error();
        },
        &cpu);
    std::printf("  %-22s %8.3f s  %s (must be under 2 s; processor time %.3f s)\n", "sunburst-400", secs,
                outcome.c_str(), cpu);
    csv << fmt::format("sunburst-400,{:.3f},{}\n", secs, csv_field(outcome));
  }
  {
    const auto request = sunburst_request(2000, 1);
    std::string outcome = "placed";
    const double secs = seconds_of([&] {
      // Calls nest() directly, not through the dispatcher, and times the whole call. "placed"
      // stays in the outcome only when the call gave a result; a refusal puts its own message
      // there.
      auto r = zeft::nesting::nest(request, false, zeft::nesting::default_nest_services());
      if (!r) outcome = r.error();
    });
    std::printf("  %-22s %8.3f s  nest_parts with time_limit_secs 1 (must be refused within 2 s): %s\n",
                "sunburst-2000", secs, outcome.c_str());
    csv << fmt::format("sunburst-2000 limit 1,{:.3f},{}\n", secs, csv_field(outcome));
  }
  std::printf("\n");
}

// Returns the exit status for a usage error, so main can end with return usage(...).
int usage(const std::string& why) {
  std::fprintf(stderr, "nest_bench: %s\nusage: nest_bench --data DIR --csv DIR [--memory-copies N]\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path data, csv_dir;
  std::uint64_t memory_copies = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option takes a value, so this one test covers them all and the ++i in the branches
    // below cannot run past argv.
    if (i + 1 >= argc) return usage("missing value after " + a);
    if (a == "--data") data = argv[++i];
    else if (a == "--csv") csv_dir = argv[++i];
    else if (a == "--memory-copies") memory_copies = std::strtoull(argv[++i], nullptr, 10);
    else return usage("unknown option " + a);
  }
  if (data.empty() || csv_dir.empty()) return usage("--data and --csv are required");

  std::optional<double> seconds_override;
  if (auto s = env("NEST_SECONDS")) seconds_override = std::strtod(s->c_str(), nullptr);
  std::vector<std::string> seeds;
  if (auto s = env("NEST_SEEDS")) seeds = split(*s);
  std::vector<std::string> only;
  if (auto s = env("NEST_ONLY")) only = split(*s);

  // The requests, in name order.
  std::error_code ec;
  // The overload with an error code answers false for a missing or unreadable path instead of
  // throwing, so both end in the message below.
  if (!fs::is_directory(data, ec)) {
    std::fprintf(stderr, "nest_bench: the request folder %s does not exist\n", data.c_str());
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(data, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // A directory is listed in no particular order; sorting makes the run order and the rows the
  // same from one run to the next.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "nest_bench: the request folder %s holds no *.json requests\n", data.c_str());
    return 2;
  }
  // Names are compared with the file name without its extension. Stopping here keeps a misspelt
  // name from quietly shrinking the benchmark to fewer instances, or to none.
  for (const std::string& name : only) {
    if (std::none_of(files.begin(), files.end(), [&](const fs::path& f) { return f.stem() == name; })) {
      std::fprintf(stderr, "nest_bench: NEST_ONLY names %s, which is not in %s\n", name.c_str(), data.c_str());
      return 2;
    }
  }
  fs::create_directories(csv_dir, ec);

  // The peak memory of a large run, in a child of its own started before any
  // thread exists, so that its peak is its own.
  std::optional<long> peak_kb;
  double memory_run_seconds = 0;
  int memory_run_status = 0;
  if (memory_copies > 0) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    // The child must leave through _exit on every path: returning would carry it on into the
    // parent's benchmark, and exit() would run the parent's exit handlers and flush output buffers
    // copied by the fork. Its status is 0 for an answer, 1 for a rejection and 3 when the log
    // could not be opened.
    if (child == 0) {
      zeft::log::Options options;
      options.dir = csv_dir / "logs";
      options.to_stdout = false;
      if (!zeft::log::init(options)) _exit(3);
      NoEvents events;
      zeft::Answer a;
      {
        zeft::Dispatcher dispatcher(zeft::production_command_table(), zeft::AppHandle(events));
        a = call_nest_parts(dispatcher, many_copies_request(memory_copies, seconds_override.value_or(5.0)));
      }
      if (!a.ok) std::fprintf(stderr, "nest_bench: the %llu-copy run was rejected: %s\n",
                              static_cast<unsigned long long>(memory_copies), a.json.c_str());
      // _exit does not flush stdio, so the message is pushed out by hand.
      std::fflush(stderr);
      _exit(a.ok ? 0 : 1);
    }
    struct rusage usage_of_child {};
    int status = 0;
    // wait4 reports the usage of this one child, so the parent's own memory does not enter the
    // figure. ru_maxrss is in kilobytes on Linux, which is why it is divided by 1024 for the MB
    // shown later.
    if (child > 0 && wait4(child, &status, 0, &usage_of_child) == child) {
      peak_kb = usage_of_child.ru_maxrss;
      // 128 stands for a child that did not exit by itself, for example one killed by a signal
      // when memory ran out. It cannot be confused with the child's own 0, 1 and 3.
      memory_run_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    } else {
      memory_run_status = 127;
    }
    memory_run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The parent opens its log only now, after the fork; the child has set up its own in the same
  // folder.
  zeft::log::Options options;
  options.dir = csv_dir / "logs";
  options.to_stdout = false;
  if (auto r = zeft::log::init(options); !r) {
    std::fprintf(stderr, "nest_bench: %s\n", r.error().c_str());
    return 2;
  }
  // Unset and empty both fall back to "1", so only the exact text "0" skips this part. The figures
  // go to the screen and to a CSV of their own and do not touch the exit status.
  if (env("NEST_PREPARATION").value_or("1") != "0") preparation_figures(files, only, csv_dir);

  // Installed before the first nest_parts call, which keeps a sink already in place.
  auto sink = std::make_shared<nest_bench::SeparatorRateSink>();
  colvane::log::set_sink(sink);

  NoEvents events;
  // One dispatcher serves all the runs below, so whatever it sets up on first use is paid for by
  // the first run only.
  zeft::Dispatcher dispatcher(zeft::production_command_table(), zeft::AppHandle(events));
  std::vector<Run> runs;
  bool failed = false;
  std::printf("%-8s %-7s %7s %6s %5s %6s %6s %10s %10s %8s %8s %7s %5s %9s %10s %8s  %s\n", "instance", "rot", "width",
              "copies", "seed", "limit", "placed", "used_len", "L*", "density", "density*", "secs", "retry", "evals/s",
              "run_ev/s", "iter/s", "check");
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    std::ifstream in(file);
    Json request = Json::parse(in, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
      std::printf("%-8s the request is not a JSON object\n", name.c_str());
      failed = true;
      continue;
    }
    if (seconds_override) request["time_limit_secs"] = *seconds_override;
    std::vector<std::string> run_seeds = seeds;
    // Without NEST_SEEDS each file runs once with its own seed, held as JSON text: 7 becomes "7",
    // and a missing seed becomes "null". Seeds from the environment are text too, so both take the
    // same way back into the request below.
    if (run_seeds.empty()) run_seeds.push_back(request.contains("seed") ? request["seed"].dump() : "null");
    for (const std::string& seed : run_seeds) {
      // Each seed works on a fresh copy, so nothing set for one run is carried into the next.
      Json req = request;
      req["seed"] = seed == "null" ? Json(nullptr) : Json::parse(seed, nullptr, false);
      Run run;
      run.instance = name;
      run.seed = seed;
      // A string is shown bare, while anything else, such as a list of angles, is shown as its
      // JSON text. That text may hold commas, which is why this column goes through csv_field
      // later.
      run.rotations = req.contains("rotations") ? (req["rotations"].is_string() ? req["rotations"].get<std::string>()
                                                                                : req["rotations"].dump())
                                                : "quarter";
      run.time_limit = req.value("time_limit_secs", 0.0);
      // The checker reads the request for itself, after the time limit and seed were put in, so it
      // judges against what was actually sent. A failure here is kept and reported only after the
      // call, as a rejection by nest_parts takes precedence.
      auto check_request = nest_check::request_from_json(req);
      if (check_request) {
        run.roll_width = check_request->roll_width;
        for (const auto& p : check_request->parts) run.copies += p.quantity;
      }
      // The sink collects over many lines, so it must be emptied before each call or the rate
      // would mix this run with the ones before it.
      sink->reset();
      // These counters are not reset between runs, so a run's share is the difference between two
      // readings. With 5 million evaluations before, 8 million after and 2 s of wall time, the
      // rate is 1.5 million per second.
      const pelorin::WorkCounts work_before = pelorin::work_counters().read();
      const auto start = std::chrono::steady_clock::now();
      const zeft::Answer answer = call_nest_parts(dispatcher, req);
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.evals_per_s = sink->evals_per_second();
      const pelorin::WorkCounts work_after = pelorin::work_counters().read();
      if (run.seconds > 0) {
        run.run_evals_per_s = static_cast<double>(work_after.evaluations - work_before.evaluations) / run.seconds;
        run.iterations_per_s = static_cast<double>(work_after.iterations - work_before.iterations) / run.seconds;
      }
      // The cases go from the outside in: no answer, a request the checker cannot read, a reply it
      // cannot read, and only then a verdict. The first three leave ok false and the measured
      // columns at 0.
      if (!answer.ok) {
        run.verdict = "REJECTED";
        run.finding = answer.json;
      } else if (!check_request) {
        run.verdict = "FAIL";
        run.finding = "the request could not be read: " + check_request.error();
      } else {
        const Json reply_json = Json::parse(answer.json, nullptr, false);
        auto reply = nest_check::reply_from_json(reply_json);
        if (!reply) {
          run.verdict = "FAIL";
          run.finding = "the reply could not be read: " + reply.error();
        } else {
          const nest_check::Verdict v = nest_check::check_nest_reply(*check_request, *reply);
          run.placed = reply->placed.value_or(0);
          run.used = reply->used_length;
          // used is the length the reply claims, while l_star is the rightmost point the checker
          // found from the placements. Keeping both puts a wrong claim side by side with the
          // measured value.
          run.l_star = v.rightmost_x;
          run.density = reply_json.value("density", 0.0);
          // Net part area over the strip actually used: 1200 square inches on a 60 in roll with
          // the rightmost point at 25 give 1200 / 1500 = 0.8. An empty layout has no strip to
          // divide by and gets 0.
          run.density_star = v.rightmost_x > 0 ? v.net_area / (v.rightmost_x * check_request->roll_width) : 0.0;
          run.retried = reply_json.value("retried", false);
          run.ok = v.ok();
          run.verdict = v.ok() ? "ok" : "FAIL";
          run.finding = v.ok() ? "" : v.first();
        }
      }
      // A failure is remembered and the loop goes on, so one bad instance still leaves a full
      // table.
      failed = failed || !run.ok;
      std::printf("%-8s %-7s %7g %6llu %5s %6g %6llu %10.4f %10.4f %7.3f%% %7.3f%% %7.2f %5s %9.0f %10.0f %8.1f  %s%s%s\n",
                  run.instance.c_str(), run.rotations.c_str(), run.roll_width,
                  static_cast<unsigned long long>(run.copies), run.seed.c_str(), run.time_limit,
                  static_cast<unsigned long long>(run.placed), run.used, run.l_star, run.density * 100.0,
                  run.density_star * 100.0, run.seconds, run.retried ? "yes" : "no", run.evals_per_s,
                  run.run_evals_per_s, run.iterations_per_s, run.verdict.c_str(), run.finding.empty() ? "" : ": ", run.finding.c_str());
      // Output to a pipe or file is buffered in blocks; flushing after each row lets a long
      // benchmark be followed as it runs.
      std::fflush(stdout);
      runs.push_back(std::move(run));
    }
  }

  // Per instance: mean and best density* over the seeds.
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("\n%-8s %5s %10s %10s\n", "instance", "runs", "mean d*", "best d*");
  std::map<std::string, std::vector<double>> by_instance;
  // Every run is entered, so a rejected one counts as 0: seeds that gave 0.8 and a rejection show
  // a mean of 0.4 and a best of 0.8. The map also puts the instances in name order.
  for (const Run& r : runs) by_instance[r.instance].push_back(r.density_star);
  std::ofstream summary(csv_dir / "nest_bench_summary.csv");
  summary << "instance,runs,mean_density_star,best_density_star,cores\n";
  for (const auto& [name, ds] : by_instance) {
    double sum = 0, best = 0;
    for (double d : ds) {
      sum += d;
      best = std::max(best, d);
    }
    const double mean = ds.empty() ? 0 : sum / static_cast<double>(ds.size());
    std::printf("%-8s %5zu %9.3f%% %9.3f%%\n", name.c_str(), ds.size(), mean * 100, best * 100);
    summary << fmt::format("{},{},{:.6f},{:.6f},{}\n", name, ds.size(), mean, best, cores);
  }
  std::printf("cores: %u\n", cores);
  if (peak_kb) {
    std::printf("%llu-copy run: peak memory %.1f MB, %.1f s, %s\n", static_cast<unsigned long long>(memory_copies),
                static_cast<double>(*peak_kb) / 1024.0, memory_run_seconds,
                memory_run_status == 0 ? "answered" : "FAILED");
    // This row shares the file with the instances but not their meaning: the two density columns
    // stay blank, and three key=value fields follow after cores, beyond the five named in the
    // header. A reader of the file has to allow for the extra fields.
    summary << fmt::format("memory-{}-copies,1,,,{},peak_kb={},seconds={:.1f},status={}\n", memory_copies, cores,
                           *peak_kb, memory_run_seconds, memory_run_status);
    failed = failed || memory_run_status != 0;
  }

  // Written in one go after the last run, so a benchmark that is stopped halfway leaves only the
  // rows already printed.
  std::ofstream csv(csv_dir / "nest_bench.csv");
  csv << "instance,rotations,roll_width_in,copies,seed,time_limit_secs,placed,used_length_in,l_star,density,"
         "density_star,seconds,retried,evals_per_s,run_evals_per_s,iterations_per_s,check,first_finding\n";
  for (const Run& r : runs) {
    csv << fmt::format("{},{},{},{},{},{},{},{:.6f},{:.6f},{:.6f},{:.6f},{:.3f},{},{:.0f},{:.0f},{:.1f},{},{}\n", r.instance,
                       csv_field(r.rotations), r.roll_width, r.copies, r.seed, r.time_limit, r.placed, r.used,
                       r.l_star, r.density, r.density_star, r.seconds, r.retried, r.evals_per_s, r.run_evals_per_s,
                       r.iterations_per_s, r.verdict,
                       csv_field(r.finding));
  }
  std::printf("CSV: %s\n", (csv_dir / "nest_bench.csv").c_str());
  zeft::log::shutdown();
  return failed ? 1 : 0;
}
