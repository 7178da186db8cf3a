/*
 * Names the files kept for a driver id and reads, writes and flushes whole files through POSIX
 * descriptors. Failures come back as the system's error text. The writers share write_whole and
 * differ in what surrounds it: write_file passes no flush, write_file_synced passes one, and
 * write_file_replacing writes a temporary file, renames it and then calls sync_folder. The path
 * builders join the id as it stands, so an id must pass is_usable_driver_id first.
 */
#include "plot/driver_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace zeft::plot {
namespace fs = std::filesystem;

bool is_usable_driver_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // Neither a dot nor a slash passes, so an accepted id stays one path component; "cal-x"
    // passes, "Cal.x" stops at its capital.
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

CommandError unusable_driver_id(std::string_view id) {
  return command_error("ZEFT_PLOT_DRIVER_INVALID", "`" + std::string(id) + "` is not a usable driver id");
}

fs::path source_marker_path(const fs::path& dir, std::string_view id) { return dir / (std::string(id) + ".source"); }

fs::path calibration_file_path(const fs::path& dir, std::string_view id) {
  return dir / (std::string(id) + ".calibration.toml");
}

fs::path calibration_marker_path(const fs::path& dir, std::string_view id) {
  return dir / (std::string(id) + ".calibration-pending");
}

std::expected<std::string, std::string> read_file_text(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(e)));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

std::string errno_text(int e) { return std::string(std::strerror(e)); }

// Writes `text` to `path` (created, or emptied first); with `sync`, flushes it
// to the disk before closing.
std::expected<void, std::string> write_whole(const fs::path& path, std::string_view text,
                                             const std::function<int(int)>& sync) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text(errno));
  // A write may take only part of the text: if 4 of 10 bytes go out, the next call starts at
  // offset 4 with 6 left.
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(errno_text(e));
    }
    done += static_cast<std::size_t>(n);
  }
  if (sync && sync(fd) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(errno_text(e));
  }
  // Close can still report a delayed write error, so its result counts as part of the write.
  if (::close(fd) != 0) return std::unexpected(errno_text(errno));
  return {};
}

std::function<int(int)> or_fsync(const FileSync& sync) {
  return sync ? sync : [](int fd) { return ::fsync(fd); };
}

}  // namespace

std::expected<void, std::string> sync_folder(const fs::path& dir, const FileSync& file_sync) {
  const std::function<int(int)> sync = or_fsync(file_sync);
  // A bare file name has an empty parent path, which stands for the current folder.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text(errno));
  int r = sync(fd);
  int e = errno;
  ::close(fd);
  if (r != 0) return std::unexpected(errno_text(e));
  return {};
}

std::expected<void, std::string> write_file_synced(const fs::path& path, std::string_view text,
                                                   const FileSync& sync) {
  return write_whole(path, text, or_fsync(sync));
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view text) {
  return write_whole(path, text, nullptr);
}

// An error from the final folder flush comes after the rename, so a failure does not prove that
// `path` still holds the old text.
std::expected<void, std::string> write_file_replacing(const fs::path& path, std::string_view text,
                                                      const FileSync& file_sync) {
  const std::function<int(int)> sync = file_sync ? file_sync : [](int fd) { return ::fsync(fd); };
  fs::path tmp = path;
  // Same folder, so the rename stays within one file system and replaces the old file in one step.
  tmp += ".tmp";
  auto written = write_whole(tmp, text, sync);
  std::error_code ec;
  // Reached only once the text is flushed; renaming earlier could put the name on data that a
  // power loss would drop.
  if (written) fs::rename(tmp, path, ec);
  if (!written || ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return std::unexpected(written ? ec.message() : written.error());
  }
  // The new name is in place; until the folder reaches the disk a power loss
  // may still bring back the old file (never an empty one).
  return sync_folder(path.parent_path(), sync);
}

}  // namespace zeft::plot
