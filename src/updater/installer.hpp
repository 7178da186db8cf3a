#pragma once
// Installing a verified update package: a tarball holding the program folder's
// contents (the executable at its root). The new files are unpacked into a
// temporary sibling of the program folder and swapped in with one rename, so
// the folder is always either wholly old or wholly new.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace zeft::updater {

struct InstallTarget {
  std::filesystem::path dir;  // the program folder, replaced as a whole
  std::string program_name;   // the executable inside it, e.g. "zeft"
};

// The running program's folder and file name, from /proc/self/exe. Ask before
// installing: once the folder is swapped the running file is no longer there.
std::expected<InstallTarget, std::string> running_install_target();

// Unpacks `package` next to `target.dir`, checks that it holds the executable,
// and swaps it in; the old files are deleted afterwards. Answers the path of
// the new executable. On any failure the program folder is left as it was and
// the temporary sibling is removed. Refuses a folder shared with other
// programs (such as /usr/bin), which must not be replaced as a whole, and a
// build folder (a developer's build is not an installation).
//
// Every unpacked file and folder is flushed to the disk before the swap, and
// the folder holding both after it; only then are the old files deleted.
// `sync` flushes one open file or folder (0, or -1 with errno set); empty:
// fsync(2). Tests replace it to watch or fail the flushes.
using FileSync = std::function<int(int fd)>;
std::expected<std::filesystem::path, std::string> install_package(const std::filesystem::path& package,
                                                                  const InstallTarget& target,
                                                                  const FileSync& sync = {});

}  // namespace zeft::updater
