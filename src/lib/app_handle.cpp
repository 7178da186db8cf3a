/*
 * Finds the application's directories: a place fixed at construction wins, otherwise the
 * namespace's function of the same name answers, and its failure text reaches the caller
 * unchanged.
 */
#include "lib/app_handle.hpp"

#include <fmt/format.h>

#include "lib/directories.hpp"

namespace zeft {
namespace fs = std::filesystem;

std::string AppHandle::build_version() { return ZEFT_APP_VERSION; }

std::expected<fs::path, std::string> AppHandle::resource_dir() const {
  if (places_.resources) return *places_.resources;
  return zeft::resource_dir();
}

std::expected<fs::path, std::string> AppHandle::resource_path(std::string_view relative) const {
  fs::path rel(relative);
  if (rel.is_absolute() || rel.empty()) {
    return std::unexpected(fmt::format("{} is not a path relative to the resource directory", relative));
  }
  // Compares whole path components, so "a/../b" is refused while a file named "a..b" passes.
  for (const auto& part : rel) {
    if (part == "..") return std::unexpected(fmt::format("{} leaves the resource directory", relative));
  }
  auto base = resource_dir();
  if (!base) return std::unexpected(base.error());
  return *base / rel;
}

std::expected<fs::path, std::string> AppHandle::data_dir() const {
  if (places_.data) return *places_.data;
  return zeft::data_dir();
}

std::expected<fs::path, std::string> AppHandle::log_dir() const {
  if (places_.data) return *places_.data / "logs";
  return zeft::log_dir();
}

// Passes on the whole result of data_dir(), failure included, so a fixed data place also decides
// where drivers go.
std::expected<fs::path, CommandError> AppHandle::installed_driver_dir() const {
  return zeft::installed_driver_dir(data_dir());
}

}  // namespace zeft
