#include "plot/driver_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zeft::plot {
namespace fs = std::filesystem;

bool is_usable_driver_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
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

std::expected<void, std::string> write_file(const fs::path& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(e)));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

std::expected<void, std::string> write_file_replacing(const fs::path& path, std::string_view text) {
  fs::path tmp = path;
  tmp += ".tmp";
  auto written = write_file(tmp, text);
  std::error_code ec;
  if (written) fs::rename(tmp, path, ec);
  if (!written || ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return std::unexpected(written ? ec.message() : written.error());
  }
  return {};
}

}  // namespace zeft::plot
