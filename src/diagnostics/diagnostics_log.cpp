#include "diagnostics/diagnostics_log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/utf8.hpp"

namespace zeft::diagnostics {

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) { return std::system_category().message(err); }

// Takes the entry when it is a regular file whose name holds ".log"; a link,
// folder or other kind is left out. The handle is opened first and the facts
// read from it, so what is listed is what is read.
std::optional<LogFileRecord> take(int dir_fd, const fs::path& dir, std::string_view raw_name) {
  std::string name(raw_name);
  if (utf8_lossy(name) != name) return std::nullopt;  // not UTF-8: an empty name
  if (name.find(".log") == std::string::npos) return std::nullopt;

  LogFileRecord record;
  record.path = dir / name;
  record.name = name;
  struct stat st{};
  int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    record.fd = fd;
  } else {
    int err = errno;
    // A link (ELOOP) or anything that is not a regular file stays out; a
    // regular file that cannot be opened is listed with its reason.
    if (err == ELOOP || ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      return std::nullopt;
    }
    record.open_error = system_text(err);
  }
  record.modified = st.st_mtim;
  record.bytes = static_cast<std::uint64_t>(st.st_size);
  return record;
}

// The whole file from its handle, or the reason it could not be read.
std::expected<std::string, std::string> read_all(int fd) {
  std::string out;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

Json empty_reply(const fs::path& dir) {
  Json out = Json::object();
  out["dir"] = path_text(dir);
  out["files"] = Json::array();
  out["text"] = "";
  out["totalBytes"] = 0;
  out["truncated"] = false;
  return out;
}

}  // namespace

void sort_log_files(std::vector<LogFileRecord>& files) {
  std::stable_sort(files.begin(), files.end(), [](const LogFileRecord& a, const LogFileRecord& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
    return a.modified.tv_nsec < b.modified.tv_nsec;
  });
}

bool cut_log_text(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return false;
  std::size_t start = text.size() - limit;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  if (std::size_t feed = text.find('\n', start); feed != std::string::npos) start = feed + 1;
  text.erase(0, start);
  return true;
}

Json diagnostics_log_reply(const fs::path& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return empty_reply(dir);
  std::vector<LogFileRecord> files;
  const int dir_fd = ::dirfd(listing);
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing);
    if (!entry) break;  // the end, or an entry that cannot be read ends the listing
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (auto record = take(dir_fd, dir, name)) files.push_back(std::move(*record));
  }
  ::closedir(listing);
  if (files.empty()) return empty_reply(dir);

  sort_log_files(files);
  std::uint64_t total = 0;
  std::string text;
  Json listed = Json::array();
  for (auto& f : files) {
    total += f.bytes;
    std::expected<std::string, std::string> bytes =
        f.fd >= 0 ? read_all(f.fd) : std::expected<std::string, std::string>(std::unexpected(f.open_error));
    if (f.fd >= 0) ::close(f.fd);
    if (bytes) {
      text += utf8_lossy(*bytes);
    } else {
      text += fmt::format("[zeft] {} could not be read: {}\n", path_text(f.path), bytes.error());
    }
    Json item = Json::object();
    item["name"] = f.name;
    item["bytes"] = f.bytes;
    listed.push_back(std::move(item));
  }
  bool truncated = cut_log_text(text);

  Json out = Json::object();
  out["dir"] = path_text(dir);
  out["files"] = std::move(listed);
  out["text"] = std::move(text);
  out["totalBytes"] = total;
  out["truncated"] = truncated;
  return out;
}

Outcome diagnostics_log_command(const Call& call) {
  auto dir = call.app.log_dir();
  if (!dir) return reject(fmt::format("the log directory could not be resolved: {}", dir.error()));
  return reply(diagnostics_log_reply(*dir));
}

}  // namespace zeft::diagnostics
