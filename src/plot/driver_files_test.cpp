/*
 * Drives write_file_replacing through a flush function that records the name behind each
 * descriptor and fails on a chosen call. Each case starts from a file holding "old", then checks
 * the reported error, the order of flushes, the final content and that no temporary file remains.
 * This fixes the order: file flush, rename, folder flush.
 */
#include "plot/driver_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_support/read_file.hpp"
#include "test_support/temp_dir.hpp"

namespace zeft::plot {
namespace {

namespace fs = std::filesystem;

// What an open descriptor names.
std::string named(int fd) {
  // Linux exposes each open descriptor as a symbolic link under /proc/self/fd; a failed lookup
  // yields "?".
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? "?" : p.string();
}

TEST(DriverFiles, AReplacedFileAndItsFolderReachTheDiskBeforeItCounts) {
  struct Case {
    const char* what;
    int failing_flush;  // 0: none, 1: the file's, 2: the folder's
    std::string error;
    std::string content;  // what the file then holds
  };
  const std::vector<Case> cases = {
      {"both flushes pass", 0, "", "new"},
      // The old record stays whole: the new text never took its name.
      {"the file cannot be flushed", 1, "Input/output error", "old"},
      {"the folder cannot be flushed", 2, "Input/output error", "new"},
  };
  for (const auto& c : cases) {
    zeft::test::TempDir dir;
    const fs::path path = dir.path() / "cal-x.calibration.toml";
    ASSERT_TRUE(write_file(path, "old"));
    std::vector<std::string> flushed;
    auto sync = [&](int fd) {
      flushed.push_back(named(fd));
      // The flushed file still has its temporary name.
      if (flushed.size() == 1) {
        EXPECT_EQ(zeft::test::read_file(path), "old") << c.what;
      }
      if (static_cast<int>(flushed.size()) == c.failing_flush) {
        // The error text is built from errno, so EIO must be set for "Input/output error" to come
        // back.
        errno = EIO;
        return -1;
      }
      return ::fsync(fd);
    };
    auto w = write_file_replacing(path, "new", sync);
    if (c.error.empty()) {
      EXPECT_TRUE(w) << c.what << ": " << w.error();
    } else {
      ASSERT_FALSE(w) << c.what;
      EXPECT_EQ(w.error(), c.error) << c.what;
    }
    const std::vector<std::string> all = {path.string() + ".tmp", dir.path().string()};
    // A failed file flush stops before the rename, so only the ".tmp" name is recorded; otherwise
    // the folder follows.
    const std::vector<std::string> expected(all.begin(), all.begin() + (c.failing_flush == 1 ? 1 : 2));
    EXPECT_EQ(flushed, expected) << c.what;
    EXPECT_EQ(zeft::test::read_file(path), c.content) << c.what;
    EXPECT_FALSE(fs::exists(path.string() + ".tmp")) << c.what;
  }
}

}  // namespace
}  // namespace zeft::plot
