/*
 * Resolves the folders for resources, data, logs and cache, giving either a path or a text that
 * says why there is none. The data and log lookups go straight to the log module, so both sides
 * agree on one place. The resource and cache lookups read the environment afresh at each call and
 * keep nothing. Closing the folders and making the driver folder build on these results and cope
 * with a lookup that failed.
 */
#include "lib/directories.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include "lib/log.hpp"
#include "lib/private_files.hpp"

namespace zeft {
namespace fs = std::filesystem;

namespace {

// The link names the running binary, so the answer does not depend on the working directory.
std::optional<fs::path> executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

std::expected<fs::path, std::string> resource_dir() {
  // An empty variable counts as unset. A set one is final: if it names no folder, the candidates
  // below are not tried.
  if (const char* env = std::getenv("ZEFT_RESOURCE_DIR"); env && *env) {
    fs::path dir(env);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      return std::unexpected(fmt::format("the resource directory {} (ZEFT_RESOURCE_DIR) does not exist", dir.string()));
    }
    return dir;
  }
  std::vector<fs::path> candidates;
  if (auto exe = executable_dir()) {
    candidates.push_back(*exe / "resources");
    candidates.push_back(*exe / ".." / "share" / std::string(log::app_identifier));
  }
#ifdef ZEFT_SOURCE_RESOURCE_DIR
  candidates.emplace_back(ZEFT_SOURCE_RESOURCE_DIR);
#endif
  for (const auto& c : candidates) {
    std::error_code ec;
    // Canonicalising folds the ".." of the share candidate, so /opt/z/bin/../share/x becomes
    // /opt/z/share/x.
    if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec);
  }
  std::string tried;
  for (const auto& c : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += c.string();
  }
  return std::unexpected(fmt::format("no resource directory among {}", tried.empty() ? "(none)" : tried));
}

std::expected<fs::path, std::string> data_dir() { return log::data_dir(); }

std::expected<fs::path, std::string> log_dir() { return log::log_dir(); }

std::expected<fs::path, std::string> cache_dir() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the account has no entry, so both are checked.
    // pw_dir points into buffer and is copied before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return std::unexpected(std::string("HOME is not set and the account has no home folder"));
  return fs::path(home) / ".cache" / std::string(log::app_identifier);
}

void close_program_folders() {
  for (const auto& folder : {data_dir(), cache_dir()}) {
    if (!folder) continue;
    for (const auto& failure : close_folder(*folder)) log::warn("zeft_cutter_lib", "startup: {}", failure);
  }
}

std::expected<fs::path, CommandError> installed_driver_dir(const std::expected<fs::path, std::string>& data) {
  if (!data) {
    return std::unexpected(command_error("ZEFT_PLOT_UNKNOWN", fmt::format("no application directory: {}", data.error())));
  }
  fs::path dir = *data / "drivers";
  std::error_code ec = make_private_folders(dir);
  if (ec || !fs::is_directory(dir)) {
    // Without an error code ec.message() would describe success, so a fixed reason is used.
    std::string reason = ec ? ec.message() : std::string("it is not a directory");
    return std::unexpected(command_error(
        "ZEFT_PLOT_UNKNOWN", fmt::format("the driver directory could not be made at {}: {}", dir.string(), reason)));
  }
  return dir;
}

}  // namespace zeft
