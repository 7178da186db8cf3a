#pragma once
// diagnostics_log: the program's own log files joined into one text, oldest
// first, cut to the newest 524,288 bytes at a line start, for the diagnostics
// and support screens. Each log file is opened once, without following a
// symbolic link, and its listing facts and contents come from that handle.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/command.hpp"

namespace zeft::diagnostics {

inline constexpr std::size_t log_text_limit = 524'288;

// One log file taken from the folder.
struct LogFileRecord {
  std::filesystem::path path;
  std::string name;         // its file name (UTF-8)
  std::timespec modified{};  // last modification (the epoch when unknown)
  std::uint64_t bytes = 0;   // size when listed
  int fd = -1;               // the open handle, or -1 with open_error set
  std::string open_error;    // why the file could not be opened for reading
};

// Orders the records by modification time, oldest first (seconds, then
// nanoseconds); records with equal times keep their order.
void sort_log_files(std::vector<LogFileRecord>& files);

// Keeps the newest part of a joined text as the reply does: at most
// log_text_limit bytes, starting at a character and, when a line feed follows
// the cut, just after the first one. Returns whether the text was cut.
bool cut_log_text(std::string& text, std::size_t limit = log_text_limit);

// The reply for a log folder: {"dir", "files", "text", "totalBytes", "truncated"}.
Json diagnostics_log_reply(const std::filesystem::path& dir);

// The command body: the log folder of the application handle.
Outcome diagnostics_log_command(const Call& call);

}  // namespace zeft::diagnostics
