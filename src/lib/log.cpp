/*
 * Writes each record as one UTC line to a size-rotated file and, when asked, to standard output.
 * init() opens the sinks and puts them in the registry; target() creates one logger per name,
 * which shares those sinks and filters by level. Loggers outlive init() and shutdown(), which just
 * exchange their sinks, so a logger obtained early starts writing after the next init(). The
 * registry mutex guards the two lists, while each sink's own mutex keeps lines whole and covers
 * rotation.
 */
#include "lib/log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include "lib/private_files.hpp"

namespace zeft::log {
namespace fs = std::filesystem;

namespace {

// The log file, created readable by its owner only (the log names the shop's files and machines).
std::FILE* open_log_file(const fs::path& path, bool append) {
  // The mode 0600 takes effect when the file is created; an existing file keeps its permissions.
  // O_TRUNC does the emptying, since fdopen with "wb" does not truncate.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (!file) ::close(fd);
  return file;
}

std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err: return "ERROR";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::info: return "INFO";
    case spdlog::level::debug: return "DEBUG";
    default: return "TRACE";
  }
}

std::string utc_stamp(std::chrono::system_clock::time_point when, const char* pattern) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, pattern, &tm);
  return buf;
}

// The log file with size rotation; owns the open file.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RotatingFileSink(Options options) : options_(std::move(options)) {}

  std::expected<void, std::string> open() {
    // spdlog holds mutex_ when it calls sink_it_ and flush_, but open() is called directly, so it
    // locks for itself. The private helpers expect the lock to be held and must not take it:
    // std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    path_ = options_.dir / options_.file_name;
    if (auto r = open_file(); !r) return r;
    // Files rotated by earlier runs count too: a start keeps only the newest.
    if (size_ >= options_.limit_bytes) {
      rotate();
    } else {
      remove_oldest_rotated(options_.keep);
    }
    // rotate() returns nothing; a failed reopen shows as a null file_.
    if (!file_) return std::unexpected(fmt::format("{} could not be opened", path_.string()));
    return {};
  }

  ~RotatingFileSink() override {
    if (file_) std::fclose(file_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line = format_record(msg.time, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                     msg.level, std::string_view(msg.payload.data(), msg.payload.size()));
    line.push_back('\n');
    // A line may fill the file to exactly the limit. An empty file takes a line of any length, as
    // rotating would gain no room: with a limit of 100, a 333-byte line is written whole and the
    // next one rotates.
    if (size_ > 0 && size_ + line.size() > options_.limit_bytes) rotate();
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    size_ += line.size();
  }
  void flush_() override {
    if (file_) std::fflush(file_);
  }

 private:
  std::expected<void, std::string> open_file() {
    file_ = open_log_file(path_, true);
    if (!file_) {
      return std::unexpected(fmt::format("could not open the log file {}: {}", path_.string(), std::strerror(errno)));
    }
    std::error_code ec;
    auto size = fs::file_size(path_, ec);
    // Appending continues an earlier run's file, so its bytes count toward the limit; an
    // unreadable size counts as 0.
    size_ = ec ? 0 : size;
    return {};
  }

  std::chrono::system_clock::time_point now() const {
    return options_.clock ? options_.clock() : std::chrono::system_clock::now();
  }

  std::string rotated_prefix() const {
    const std::string stem = options_.file_name.size() > 4 && options_.file_name.ends_with(".log")
                                 ? options_.file_name.substr(0, options_.file_name.size() - 4)
                                 : options_.file_name;
    return stem + "_";
  }

  // Deletes the rotated files beyond the newest `keep`, oldest first by the
  // time in their names.
  void remove_oldest_rotated(std::size_t keep) {
    const std::string prefix = rotated_prefix();
    std::vector<std::string> rotated;
    std::error_code ec;
    for (fs::directory_iterator it(options_.dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      // At least one character must stand between the prefix and ".log". Copies ending in ".bak"
      // or ".bak.1" do not match, so they are neither counted nor deleted.
      if (name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".log") &&
          name != options_.file_name) {
        rotated.push_back(std::move(name));
      }
    }
    // The stamp runs from year to second in fixed widths, so text order is time order, whatever
    // the files' own times.
    std::sort(rotated.begin(), rotated.end(), [&](const std::string& a, const std::string& b) {
      return a.substr(prefix.size(), a.size() - prefix.size() - 4) <
             b.substr(prefix.size(), b.size() - prefix.size() - 4);
    });
    // Adding keep to i, instead of subtracting it from the size, avoids unsigned wrap-around: 7
    // files with keep 5 lose indexes 0 and 1, 3 files lose none.
    for (std::size_t i = 0; i + keep < rotated.size(); ++i) {
      fs::remove(options_.dir / rotated[i], ec);
    }
  }

  // Closes, prunes, renames and reopens, in that order, with mutex_ held by the caller. With keep
  // 5, pruning leaves 4 and the renamed file makes 5.
  void rotate() {
    if (file_) {
      std::fclose(file_);
      file_ = nullptr;
    }
    // Room for the file this rotation sets aside.
    remove_oldest_rotated(options_.keep > 0 ? options_.keep - 1 : 0);
    const std::string prefix = rotated_prefix();
    std::error_code ec;
    fs::path target = options_.dir / (prefix + utc_stamp(now(), "%Y-%m-%d_%H-%M-%S") + ".log");
    // Stamps have whole seconds, so two rotations within one second want the same name. The older
    // copy moves aside and the newest gets the plain name.
    if (fs::exists(target, ec)) {
      // Never overwrite an earlier set-aside copy: ".bak", then ".bak.1", ".bak.2", ...
      fs::path aside = target;
      aside += ".bak";
      for (int n = 1; fs::exists(aside, ec); ++n) {
        aside = target;
        aside += fmt::format(".bak.{}", n);
      }
      fs::rename(target, aside, ec);
    }
    fs::rename(path_, target, ec);
    // ec holds the result of the last rename alone. If that failed, path_ still holds the old
    // records, and truncating would lose them.
    file_ = open_log_file(path_, static_cast<bool>(ec));  // not renamed: go on appending
    std::error_code size_ec;
    // After a failed rename this is the old size, so the next record that does not fit tries to
    // rotate again.
    auto size = file_ ? fs::file_size(path_, size_ec) : 0;
    size_ = size_ec ? 0 : size;
  }

  Options options_;
  fs::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

class StdoutSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line = format_record(msg.time, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                     msg.level, std::string_view(msg.payload.data(), msg.payload.size()));
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  void flush_() override { std::fflush(stdout); }
};

struct Registry {
  std::mutex mutex;
  std::vector<spdlog::sink_ptr> sinks;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry* r = new Registry();  // outlives every thread that logs during exit
  return *r;
}

std::expected<fs::path, std::string> home_data() {
  // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::unexpected(std::string("HOME is not set"));
  return fs::path(home) / ".local" / "share";
}

}  // namespace

std::expected<fs::path, std::string> data_dir() {
  auto base = home_data();
  if (!base) return std::unexpected(base.error());
  return *base / std::string(app_identifier);
}

std::expected<fs::path, std::string> log_dir() {
  auto base = data_dir();
  if (!base) return std::unexpected(base.error());
  return *base / "logs";
}

spdlog::level::level_enum level_for(std::string_view t) {
  for (std::string_view quiet : {std::string_view("colvane"), std::string_view("pelorin")}) {
    // "pelorin::optimizer" leaves "::optimizer" and gets warn; "pelorinx" leaves "x" and gets
    // info.
    if (t == quiet || (t.starts_with(quiet) && t.substr(quiet.size()).starts_with("::"))) {
      return spdlog::level::warn;
    }
  }
  return spdlog::level::info;
}

std::string format_record(std::chrono::system_clock::time_point when, std::string_view t,
                          spdlog::level::level_enum level, std::string_view message) {
  return fmt::format("[{}][{}][{}][{}] {}", utc_stamp(when, "%Y-%m-%d"), utc_stamp(when, "%H:%M:%S"), t,
                     level_name(level), message);
}

std::expected<void, std::string> init(const Options& options) {
  std::error_code ec = make_private_folders(options.dir);
  if (ec || !fs::is_directory(options.dir)) {
    return std::unexpected(fmt::format("could not create the log directory {}: {}", options.dir.string(),
                                       ec ? ec.message() : std::string("not a directory")));
  }
  auto file = std::make_shared<RotatingFileSink>(options);
  // The new file is opened before the registry changes, so a failed init() leaves the current
  // sinks in place.
  if (auto r = file->open(); !r) return r;
  std::vector<spdlog::sink_ptr> sinks;
  if (options.to_stdout) sinks.push_back(std::make_shared<StdoutSink>());
  sinks.push_back(file);
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sinks = std::move(sinks);
  for (auto& [name, logger] : r.loggers) logger->sinks() = r.sinks;
  return {};
}

void shutdown() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // The file closes when its last shared_ptr goes, so the registry's list and each logger's copy
  // must both be cleared.
  r.sinks.clear();
  for (auto& [name, logger] : r.loggers) logger->sinks().clear();
}

std::shared_ptr<spdlog::logger> target(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // One lock spans lookup and insertion, so two threads asking for a new name get the same logger.
  if (auto it = r.loggers.find(name); it != r.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sinks.begin(), r.sinks.end());
  logger->set_level(level_for(name));
  // trace is the lowest level, so each record written is flushed at once and can be read from the
  // file without shutdown().
  logger->flush_on(spdlog::level::trace);
  r.loggers.emplace(std::string(name), logger);
  return logger;
}

}  // namespace zeft::log
