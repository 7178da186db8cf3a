/*
 * Sets the process's file-creation mask, lends the original mask to programs being started, and
 * closes or creates folders. use_private_file_mask stores the original mask that
 * with_user_file_mask later puts in force for the length of one start. The folder functions work
 * on the modes themselves and do not use that stored state.
 */
#include "lib/private_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeft {
namespace fs = std::filesystem;

namespace {

constexpr mode_t private_mask = 077;

// Set after started_with is filled in, so a thread that reads true also sees the stored mask.
std::atomic<bool> private_mask_in_use{false};
mode_t started_with = 0;

std::mutex& start_lock() {
  static std::mutex m;
  return m;
}

std::string failure(const fs::path& path, int error) {
  return fmt::format("{} could not be closed to other accounts: {}", path.string(), std::strerror(error));
}

// Takes group's and others' rights away from what is the user's and has any.
void close_entry(const fs::path& path, const struct stat& info, uid_t me, std::vector<std::string>& failures) {
  if (info.st_uid != me || (info.st_mode & private_mask) == 0) return;
  // 07777 drops the file type but keeps the special bits: 0100644 becomes 0600.
  if (::chmod(path.c_str(), info.st_mode & 07777 & ~private_mask) != 0) failures.push_back(failure(path, errno));
}

}  // namespace

void use_private_file_mask() {
  if (private_mask_in_use) return;  // a second call must not take 077 for the user's own
  started_with = ::umask(private_mask);
  private_mask_in_use = true;
}

int with_user_file_mask(const std::function<int()>& start) {
  if (!private_mask_in_use) return start();
  // The mask is one for the whole process; without the lock, one start could bring back 077 while
  // another is still under way.
  std::lock_guard lock(start_lock());
  ::umask(started_with);
  int result = start();
  ::umask(private_mask);
  return result;
}

std::vector<std::string> close_folder(const fs::path& folder) {
  std::vector<std::string> failures;
  const uid_t me = ::geteuid();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) failures.push_back(failure(folder, errno));
    return failures;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != me) return failures;
  close_entry(folder, info, me, failures);

  std::error_code ec;
  // Folder links below are not followed: the iterator lists them as entries only.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    struct stat entry {};
    // chmod follows links and would change the target. An entry that vanished after it was listed
    // is passed over too.
    if (::lstat(it->path().c_str(), &entry) != 0 || S_ISLNK(entry.st_mode)) continue;
    // A folder is closed before the walk goes into it.
    close_entry(it->path(), entry, me, failures);
  }
  if (ec) failures.push_back(failure(folder, ec.value()));
  return failures;
}

std::error_code make_private_folders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return {};
  const fs::path parent = folder.parent_path();
  if (parent != folder) {
    if (auto made = make_private_folders(parent)) return made;
  }
  // EEXIST is let through because another process may have made the folder meanwhile; the next
  // check refuses a plain file of that name.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  if (!fs::is_directory(folder, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

}  // namespace zeft
