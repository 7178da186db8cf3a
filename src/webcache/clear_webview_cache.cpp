/*
 * Finds the webview cache folders that the environment points to, then measures, deletes and logs
 * them one at a time. cache_candidates builds the paths, clear_webview_cache skips those that are
 * not folders, and dir_size runs before the deletion because nothing is left to measure
 * afterwards. A failed deletion is logged as a warning and the loop goes on to the next candidate.
 */
#include "webcache/clear_webview_cache.hpp"

#include <cstdlib>
#include <sys/stat.h>

#include <fmt/format.h>

#include "config/build_settings.hpp"
#include "lib/log.hpp"
#include "lib/utf8.hpp"

namespace zeft::webcache {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty gives an empty string, not nullopt.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// base, then each piece, with "/" between unless the text before ends with one.
fs::path joined(std::string base, std::initializer_list<std::string_view> pieces) {
  for (auto piece : pieces) {
    if (base.empty() || base.back() != '/') base.push_back('/');
    base.append(piece);
  }
  return fs::path(base);
}

// lstat reports a link's own length rather than its target's; a failure counts as 0.
std::uint64_t own_length(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

CacheEnvironment current_environment() {
  return CacheEnvironment{env("HOME"), env("LOCALAPPDATA"), std::string(config::settings::app_identifier)};
}

std::vector<fs::path> cache_candidates(const CacheEnvironment& e) {
  std::vector<fs::path> out;
  if (e.home) {
    out.push_back(joined(*e.home, {"Library/Caches", e.app_identifier, "WebKit/NetworkCache"}));
    out.push_back(joined(*e.home, {".cache", e.app_identifier, "WebKitCache"}));
  }
  if (e.local_app_data) {
    out.push_back(joined(*e.local_app_data, {e.app_identifier, "EBWebView/Default/Cache"}));
    out.push_back(joined(*e.local_app_data, {e.app_identifier, "EBWebView/Default/Code Cache"}));
  }
  return out;
}

std::uint64_t dir_size(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code kind_ec;
    // symlink_status does not follow links, so a link to a folder is counted by its own length and
    // a link back to a parent cannot cause endless recursion.
    fs::file_status status = entry.symlink_status(kind_ec);
    if (!kind_ec && fs::is_directory(status)) {
      total += dir_size(entry.path());
    } else {
      total += own_length(entry.path());
    }
  }
  return total;
}

std::string megabytes_text(std::uint64_t bytes) {
  // Tenths of a mebibyte, rounded half to even, in exact integer arithmetic.
  constexpr unsigned __int128 mib = 1'048'576;
  // The 128-bit type keeps the multiplication by ten from overflowing for large totals. For 786432
  // bytes, 7864320 / 1048576 gives 7 tenths with exactly half left over; 7 is odd, so the result
  // is "0.8". For 262144 the same half follows an even 2, so it stays "0.2".
  unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 10;
  unsigned __int128 tenths = scaled / mib;
  unsigned __int128 rest = scaled % mib;
  if (rest * 2 > mib || (rest * 2 == mib && tenths % 2 == 1)) ++tenths;
  auto whole = static_cast<std::uint64_t>(tenths / 10);
  auto digit = static_cast<unsigned>(tenths % 10);
  return fmt::format("{}.{}", whole, digit);
}

std::error_code remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);  // links are removed as links, never followed
  return ec;
}

void clear_webview_cache(const CacheEnvironment& env, const RemoveTree& remove) {
  std::uint64_t removed = 0;
  std::uint64_t total = 0;
  for (const auto& candidate : cache_candidates(env)) {
    std::error_code ec;
    if (!fs::is_directory(candidate, ec) || ec) continue;  // follows a link to a folder
    std::uint64_t size = dir_size(candidate);
    if (std::error_code failed = remove(candidate)) {
      log::warn(log_target, "startup: {} could not be removed: {}", path_text(candidate), failed.message());
    } else {
      ++removed;
      log::info(log_target, "startup: removed the webview cache at {}", path_text(candidate));
    }
    // The size is added even when the deletion failed, so the summary's MB can cover more folders
    // than its count.
    total += size;
  }
  if (removed > 0) {
    log::info(log_target, "startup: {} webview cache director{} gone, {} MB — pattern geometry must not rest on a shop's disk",
              removed, removed == 1 ? "y" : "ies", megabytes_text(total));
  }
}

void clear_webview_cache() { clear_webview_cache(current_environment()); }

}  // namespace zeft::webcache
