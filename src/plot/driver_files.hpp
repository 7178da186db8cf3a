#pragma once
// The files of the installed-driver folder are all named after a driver id.
// An id is only ever turned into a file name when it passes the install rule,
// so no id read from a file can name a place outside that folder.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lib/command_error.hpp"

namespace zeft::plot {

// 1 to 64 characters, each a-z, 0-9 or "-".
bool is_usable_driver_id(std::string_view id);
// ZEFT_PLOT_DRIVER_INVALID "`{id}` is not a usable driver id", no subject.
CommandError unusable_driver_id(std::string_view id);

// "{id}.source": "zeft" when the copy came from the maker's catalogue.
std::filesystem::path source_marker_path(const std::filesystem::path& dir, std::string_view id);
// "{id}.calibration.toml": the shop's calibration record.
std::filesystem::path calibration_file_path(const std::filesystem::path& dir, std::string_view id);
// "{id}.calibration-pending": the marker of a calibration figure that was sent.
std::filesystem::path calibration_marker_path(const std::filesystem::path& dir, std::string_view id);

// The whole file as bytes, or the system's description of the failure.
std::expected<std::string, std::string> read_file_text(const std::filesystem::path& path);

// Writes `text` to `path` (created, or emptied first).
std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view text);

// How a file or folder is flushed to the disk: 0, or -1 with errno set.
// Empty: fsync(2). Tests replace it to watch or fail the flushes.
using FileSync = std::function<int(int fd)>;

// Writes `text` to "{path}.tmp", flushes it to the disk, renames it over `path`
// and flushes the folder, so that a power loss leaves the old file or the new
// one, never an empty one; on failure the temporary file is removed and the
// failure described.
std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path, std::string_view text,
                                                      const FileSync& sync = {});

// Writes `text` to `path` and flushes it to the disk before closing it.
std::expected<void, std::string> write_file_synced(const std::filesystem::path& path, std::string_view text,
                                                   const FileSync& sync = {});

// Flushes a folder's entry list to the disk, so that a rename in it survives a power loss.
std::expected<void, std::string> sync_folder(const std::filesystem::path& dir, const FileSync& sync = {});

}  // namespace zeft::plot
