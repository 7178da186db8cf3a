// zeft-invoke NAME [JSON-ARGS]
//
// Runs one command through the program's own dispatcher and command table,
// without a window, and reports what the UI would have received:
//   stdout  the reply JSON (exit 0) or the rejection JSON (exit 1), one line
//   stderr  one line "event NAME PAYLOAD-JSON" per event the command emitted
//   exit 2  a usage error of this tool (bad command line, arguments not a JSON object)
//   exit 3  the log could not be set up
// Log records go to the log file only (${XDG_DATA_HOME:-~/.local/share}/app.zeft.cutter/logs),
// so the two streams carry nothing else.
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/dispatcher.hpp"
#include "lib/directories.hpp"
#include "lib/json_text.hpp"
#include "lib/log.hpp"
#include "lib/process.hpp"
#include "plot_json/json_dom.hpp"

namespace {

constexpr const char* usage =
    "usage: zeft-invoke NAME [JSON-ARGS]\n"
    "  runs the command NAME with the arguments object JSON-ARGS (default {})\n";

// Each event is one whole line on standard error.
class StderrEventSink final : public zeft::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view name, const zeft::Json& payload) override {
    std::string line = "event ";
    line += name;
    line += ' ';
    line += payload.dump(-1, ' ', false, zeft::Json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(mutex_);
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size()) {
      return std::unexpected(std::string("standard error could not be written"));
    }
    std::fflush(stderr);
    return {};
  }

 private:
  std::mutex mutex_;
};

// The JSON library keeps the last of a key given twice, so a repeated key would
// silently drop a value the caller wrote; refuse the arguments instead. (The
// desktop bridge cannot meet this: its arguments come from a script object.)
std::optional<std::string> repeated_key(const std::string& text) {
  std::optional<std::string> found;
  (void)zeft::plotter::json::parse_linear<zeft::Json>(text, nullptr, &found);
  return found;
}

int usage_error(const std::string& why) {
  std::fprintf(stderr, "zeft-invoke: %s\n%s", why.c_str(), usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zeft::prepare_process();
  if (argc < 2 || argc > 3) return usage_error("expected a command name and at most one JSON argument");
  const std::string name = argv[1];
  if (name.empty()) return usage_error("the command name is empty");

  zeft::Json args = zeft::Json::object();
  if (argc == 3) {
    auto parsed = zeft::parse_arguments_text(name, argv[2]);
    if (!parsed) {
      if (parsed.error() == zeft::arguments_too_large_text(name)) return usage_error(parsed.error());
      return usage_error(std::string("the arguments are not JSON: ") + parsed.error());
    }
    args = std::move(*parsed);
    if (!args.is_object()) return usage_error("the arguments must be a JSON object");
    if (auto key = repeated_key(argv[2])) return usage_error("the arguments give the key `" + *key + "` twice");
  }

  auto dir = zeft::log_dir();
  if (!dir) {
    std::fprintf(stderr, "zeft-invoke: the log directory could not be resolved: %s\n", dir.error().c_str());
    return 3;
  }
  zeft::log::Options options;
  options.dir = *dir;
  options.to_stdout = false;
  if (auto r = zeft::log::init(options); !r) {
    std::fprintf(stderr, "zeft-invoke: %s\n", r.error().c_str());
    return 3;
  }

  StderrEventSink events;
  std::promise<zeft::Answer> answered;
  auto answer = answered.get_future();
  {
    zeft::Dispatcher dispatcher(zeft::production_command_table(), zeft::AppHandle(events));
    dispatcher.invoke(zeft::Invocation{name, zeft::Arguments(name, std::move(args)),
                                       zeft::Responder([&answered](zeft::Answer a) { answered.set_value(std::move(a)); })});
    answer.wait();
  }
  zeft::Answer result = answer.get();
  std::fwrite(result.json.data(), 1, result.json.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  zeft::log::shutdown();
  return result.ok ? 0 : 1;
}
