#pragma once
// Where the program finds its shipped resources and keeps its own data.
//
//   resources  ZEFT_RESOURCE_DIR when set; else the first existing of
//              <exe dir>/resources, <exe dir>/../share/app.zeft.cutter and the
//              source tree's resources/ (developer builds)
//   data       ${XDG_DATA_HOME:-$HOME/.local/share}/app.zeft.cutter
//   logs       <data>/logs
//   cache      $HOME/.cache/app.zeft.cutter (the web view's; the home folder
//              from the account's entry when HOME is not set)
//
// Each lookup fails with a text when the place cannot be resolved.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/command_error.hpp"

namespace zeft {

std::expected<std::filesystem::path, std::string> resource_dir();
std::expected<std::filesystem::path, std::string> data_dir();
std::expected<std::filesystem::path, std::string> log_dir();
std::expected<std::filesystem::path, std::string> cache_dir();

// Closes the program's own folders to other accounts (the data folder with its
// logs and the web view's storage, and the cache); each failure is a Warn record.
void close_program_folders();

// The folder of installed driver files, <data>/drivers, created with its
// parents when missing. Fails with ZEFT_PLOT_UNKNOWN and no subject:
// "no application directory: {}" or "the driver directory could not be made at {}: {}".
std::expected<std::filesystem::path, CommandError> installed_driver_dir(
    const std::expected<std::filesystem::path, std::string>& data);

}  // namespace zeft
