/*
 * Replaces the program folder with the contents of a tarball, using a staging folder created
 * beside it. The target is vetted first, then the package is unpacked into staging, checked for
 * the executable, given the old folder's mode and flushed to disk, and then the two folders trade
 * places. After the trade the staging path names the old files, which are deleted once the parent
 * folder is flushed too. That order is what lets a crash at any flush leave a complete set of
 * files on the disk. Failures travel as error strings, and those before the trade remove staging.
 */
#include "updater/installer.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/log.hpp"
#include "updater/run_program.hpp"

namespace zeft::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view log_target = "zeft_cutter_lib::updater";

// Compares whole paths, not prefixes: "/opt" is refused while "/opt/zeft" passes. The home folder
// and its usual program folders count as shared as well when HOME is set and not empty.
bool is_shared_folder(const fs::path& dir) {
  static const std::array<std::string_view, 14> shared = {
      "/", "/bin", "/sbin", "/lib", "/usr", "/usr/bin", "/usr/sbin", "/usr/lib", "/usr/local",
      "/usr/local/bin", "/usr/local/sbin", "/opt", "/home", "/tmp"};
  // Normalizing can leave a trailing slash, which would defeat the string comparison; "/" itself
  // keeps its only one.
  std::string d = dir.lexically_normal().string();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  for (auto s : shared) {
    if (d == s) return true;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    fs::path h = fs::path(home).lexically_normal();
    for (const fs::path& p : {h, h / "bin", h / ".local", h / ".local" / "bin"}) {
      std::string ps = p.string();
      while (ps.size() > 1 && ps.back() == '/') ps.pop_back();
      if (d == ps) return true;
    }
  }
  return false;
}

// Swaps two directory entries atomically; falls back to two renames where the
// file system cannot exchange (the window between them is short).
std::expected<void, std::string> swap_in(const fs::path& fresh, const fs::path& dir) {
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) return {};
  int err = errno;
  // These two codes mean that the file system or the kernel cannot exchange. Another error would
  // not be cured by plain renames, so it is reported with nothing moved.
  if (err != EINVAL && err != ENOSYS) {
    return std::unexpected(fmt::format("the program folder {} could not be replaced: {}", dir.string(), std::strerror(err)));
  }
  fs::path aside = fresh;
  // Appends to the name without a separator, giving a sibling such as ".app.update-abc123.old"; /=
  // would point inside the new folder.
  aside += ".old";
  std::error_code ec;
  fs::rename(dir, aside, ec);
  if (ec) return std::unexpected(fmt::format("the program folder {} could not be moved aside: {}", dir.string(), ec.message()));
  fs::rename(fresh, dir, ec);
  if (ec) {
    // A separate code keeps the result of moving the old folder back from overwriting the reason
    // reported below.
    std::error_code back;
    fs::rename(aside, dir, back);
    return std::unexpected(fmt::format("the new program folder could not be put in place: {}", ec.message()));
  }
  fs::rename(aside, fresh, ec);  // so the caller removes the old files at the one place
  return {};
}

// Flushes one file or folder to the disk.
std::expected<void, std::string> sync_path(const fs::path& path, bool folder, const FileSync& sync) {
  int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("{} could not be opened: {}", path.string(), std::strerror(errno)));
  int r = sync ? sync(fd) : ::fsync(fd);
  // Saved at once, because close() may change errno before the message is built.
  int e = errno;
  ::close(fd);
  if (r != 0) return std::unexpected(fmt::format("{} could not be flushed to the disk: {}", path.string(), std::strerror(e)));
  return {};
}

// Flushes every file and folder under `root`, and `root` itself, to the disk.
std::expected<void, std::string> sync_tree(const fs::path& root, const FileSync& sync) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    auto status = it->symlink_status(ec);
    if (ec) break;
    // Opening a link would flush its target, which may lie outside the tree; the link itself is an
    // entry of its folder, which is flushed.
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status) || fs::is_regular_file(status)) {
      if (auto r = sync_path(it->path(), fs::is_directory(status), sync); !r) return r;
    }
  }
  // Reached with `ec` set when the walk could not start, could not advance or could not read an
  // entry's type; the loop ends in all three cases.
  if (ec) return std::unexpected(fmt::format("{} could not be read: {}", root.string(), ec.message()));
  return sync_path(root, true, sync);
}

}  // namespace

// The kernel's link gives an absolute path, whatever the working folder or the name the program
// was started by.
std::expected<InstallTarget, std::string> running_install_target() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(fmt::format("the running program's path is unknown: {}", ec.message()));
  return InstallTarget{exe.parent_path(), exe.filename().string()};
}

// Does not check a signature, so the package must have been verified by the caller. The refusals
// up to the mkdtemp call come before anything is created and need no cleanup.
std::expected<fs::path, std::string> install_package(const fs::path& package, const InstallTarget& target,
                                                     const FileSync& sync) {
  std::error_code ec;
  // A slash would let the name point out of the staging folder, as "../zeft" does.
  if (target.program_name.empty() || target.program_name.find('/') != std::string::npos) {
    return std::unexpected(fmt::format("not a program name: \"{}\"", target.program_name));
  }
  // Links are resolved first, so the shared-folder check and the swap act on the real folder and
  // not on a link to it.
  fs::path dir = fs::weakly_canonical(target.dir, ec);
  if (ec || !fs::is_directory(dir)) {
    return std::unexpected(fmt::format("the program folder {} does not exist", target.dir.string()));
  }
  if (is_shared_folder(dir)) {
    return std::unexpected(fmt::format(
        "the program folder {} is shared with other programs; update through the system's package manager",
        dir.string()));
  }
  if (fs::exists(dir / "CMakeCache.txt", ec)) {
    return std::unexpected(
        fmt::format("the program runs from a build folder ({}), not an installation; it is not updated", dir.string()));
  }
  // Read now because the new folder must take over these rights before the swap.
  auto mode = fs::status(dir, ec).permissions();
  if (ec) return std::unexpected(fmt::format("the program folder {} cannot be read: {}", dir.string(), ec.message()));

  // For /srv/app this gives /srv/.app.update-XXXXXX, where mkdtemp overwrites the six X in place.
  // A sibling shares the parent folder, so one flush of the parent covers both names after the
  // swap.
  std::string pattern = (dir.parent_path() / ("." + dir.filename().string() + ".update-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    return std::unexpected(fmt::format("no temporary folder beside {}: {}", dir.string(), std::strerror(errno)));
  }
  fs::path staging = pattern;
  auto cleanup = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };

  // --no-same-owner gives the files to the user running the update, even root, and not to the
  // owner recorded in the archive.
  auto unpacked = run_program({"tar", "-x", "-f", package.string(), "-C", staging.string(), "--no-same-owner"},
                              std::chrono::minutes(5));
  if (!unpacked || unpacked->exit_code != 0) {
    std::string why = !unpacked ? unpacked.error() : unpacked->output;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    cleanup();
    return std::unexpected(fmt::format("the update package could not be unpacked: {}", why));
  }
  fs::path program = staging / target.program_name;
  // Does not follow links, so a symlink under the program's name is refused even if it leads to an
  // executable.
  auto program_status = fs::symlink_status(program, ec);
  if (ec || !fs::is_regular_file(program_status) ||
      (program_status.permissions() & fs::perms::owner_exec) == fs::perms::none) {
    cleanup();
    return std::unexpected(fmt::format("the update package does not contain the program {}", target.program_name));
  }
  // Done after unpacking, since an archive with an entry for "." can change the staging folder's
  // mode, and before the flush, so that the mode reaches the disk too.
  fs::permissions(staging, mode, ec);  // mkdtemp made it private; keep the folder's own access rights
  if (ec) {
    cleanup();
    return std::unexpected(fmt::format("the new program folder's access rights could not be set: {}", ec.message()));
  }

  if (auto synced = sync_tree(staging, sync); !synced) {
    cleanup();
    return std::unexpected(fmt::format("the new program folder could not be written to the disk: {}", synced.error()));
  }

  if (auto swapped = swap_in(staging, dir); !swapped) {
    cleanup();
    return std::unexpected(swapped.error());
  }
  // `staging` now holds the old files; they go once the swap itself is on the disk.
  if (auto swapped = sync_path(dir.parent_path(), true, sync); !swapped) {
    log::warn(log_target, "the new program folder is in place but {}; the old files are kept at {}", swapped.error(),
              staging.string());
    log::info(log_target, "installed the update into {}", dir.string());
    return dir / target.program_name;
  }
  fs::remove_all(staging, ec);
  if (ec) log::warn(log_target, "the old program files at {} could not be removed: {}", staging.string(), ec.message());
  log::info(log_target, "installed the update into {}", dir.string());
  return dir / target.program_name;
}

}  // namespace zeft::updater
