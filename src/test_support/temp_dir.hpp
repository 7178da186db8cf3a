/*
 * Makes a uniquely named folder under the system's temporary directory and deletes the whole tree
 * on destruction; an empty path means the folder could not be made.
 */
#pragma once
// A temporary folder for one test, removed with everything below it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zeft::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeft-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a mutable buffer.
    char* made = mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ec;
    // With the error code a failed removal is not thrown out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zeft::test
