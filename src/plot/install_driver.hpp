#pragma once
// Installing a driver description on this computer: from the maker's catalogue
// (`trusted`) or from a file the shop picked.
#include <expected>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/command_error.hpp"
#include "lib/json.hpp"
#include "plot/driver_files.hpp"

namespace zeft::plot {

// Writes "{id}.toml" through "{id}.toml.tmp" and a rename, sets or clears the
// source marker, and answers the summary of the installed driver as the
// reloaded catalogue lists it. An untrusted install removes the old marker
// before the rename, so a shop's text is never listed with the maker's trust.
// The new file and then the folder are flushed to the disk (through `sync`,
// empty: fsync(2)) before and after the rename, so a power loss leaves the old
// driver or the new one, never an empty file.
std::expected<Json, CommandError> install_driver(const AppHandle& app, std::string_view toml, bool trusted,
                                                 const FileSync& sync = {});

}  // namespace zeft::plot
