#pragma once
// The start-up purge of the webview's cache folders of this application:
// every candidate folder is measured, deleted (links as links, never what they
// point to) and logged under zeft_cutter_lib::webcache, with a summary in MB
// when at least one went. Nothing here fails. Only the primary instance calls
// clear_webview_cache(): a second launch hands over to the running instance
// without purging the cache that instance is using.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zeft::webcache {

inline constexpr std::string_view log_target = "zeft_cutter_lib::webcache";

// Where the candidates come from.
struct CacheEnvironment {
  std::optional<std::string> home;           // $HOME
  std::optional<std::string> local_app_data; // $LOCALAPPDATA
  std::string app_identifier;
};

// The process's environment and the build's identifier.
CacheEnvironment current_environment();

// The candidate folders in order: two under HOME, then two under LOCALAPPDATA,
// each only when its variable is set.
std::vector<std::filesystem::path> cache_candidates(const CacheEnvironment& env);

// Bytes below a folder: lengths of files and links (never followed), folders
// adding nothing; what cannot be read counts 0.
std::uint64_t dir_size(const std::filesystem::path& folder);

// The byte total as mebibytes rounded to one decimal, halves to even: "3.0".
std::string megabytes_text(std::uint64_t bytes);

// Deletes one candidate with everything below it (a link candidate: the link).
using RemoveTree = std::function<std::error_code(const std::filesystem::path&)>;
std::error_code remove_tree(const std::filesystem::path& path);

// The purge over the given environment; `remove` stands in for remove_tree in tests.
void clear_webview_cache(const CacheEnvironment& env, const RemoveTree& remove = remove_tree);

// The purge of this process: current_environment(), remove_tree.
void clear_webview_cache();

}  // namespace zeft::webcache
