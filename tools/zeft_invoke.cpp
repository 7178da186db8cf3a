// zeft-invoke NAME [JSON-ARGS | @FILE | -]
//
// Runs one command through the program's own dispatcher and command table,
// without a window, and reports what the UI would have received. The arguments
// object is given on the command line, read from FILE (@FILE), or read from
// standard input (-): a whole cutting kit is far beyond what one command-line
// argument may hold.
//
//   stdout  the reply JSON (exit 0) or the rejection JSON (exit 1), one line
//   stderr  one line "event NAME PAYLOAD-JSON" per event the command emitted
//   exit 2  a usage error of this tool (bad command line, arguments file or standard
//           input unreadable, arguments not a JSON object)
//   exit 3  the log could not be set up
// Log records go to the log file only (${XDG_DATA_HOME:-~/.local/share}/app.zeft.cutter/logs),
// so the two streams carry nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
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
    "usage: zeft-invoke NAME [JSON-ARGS | @FILE | -]\n"
    "  runs the command NAME with the arguments object JSON-ARGS (default {}),\n"
    "  or the one in FILE, or the one on standard input\n";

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

// Everything from `fd` to its end, or errno.
std::expected<std::string, int> read_all(int fd) {
  std::string text;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The arguments text as given: on the command line, in the file named after
// "@", or on standard input for "-".
std::expected<std::string, std::string> arguments_text(const std::string& given) {
  if (given == "-") {
    auto text = read_all(STDIN_FILENO);
    if (!text) return std::unexpected(std::string("standard input cannot be read: ") + std::strerror(text.error()));
    return std::move(*text);
  }
  if (!given.starts_with('@')) return given;
  const std::string path = given.substr(1);
  if (path.empty()) return std::unexpected(std::string("@ must be followed by the arguments file"));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("the arguments file " + path + " cannot be read: " + std::strerror(errno));
  auto text = read_all(fd);
  ::close(fd);
  if (!text) return std::unexpected("the arguments file " + path + " cannot be read: " + std::strerror(text.error()));
  return std::move(*text);
}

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
    auto text = arguments_text(argv[2]);
    if (!text) return usage_error(text.error());
    auto parsed = zeft::parse_arguments_text(name, *text);
    if (!parsed) {
      if (parsed.error() == zeft::arguments_too_large_text(name)) return usage_error(parsed.error());
      return usage_error(std::string("the arguments are not JSON: ") + parsed.error());
    }
    args = std::move(*parsed);
    if (!args.is_object()) return usage_error("the arguments must be a JSON object");
    if (auto key = repeated_key(*text)) return usage_error("the arguments give the key `" + *key + "` twice");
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
