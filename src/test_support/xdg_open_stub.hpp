#pragma once
// A recording xdg-open for one test: puts a stub first on PATH that appends
// each argument it gets as one line to a record file, and restores PATH after.
// With `present` false, PATH holds only an empty folder (no launcher at all).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.hpp"

namespace zeft::test {

class XdgOpenStub {
 public:
  explicit XdgOpenStub(bool present = true) {
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    if (present) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexec >/dev/null 2>&1\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                      << record_path().string() << "'\n";
      std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    setenv("PATH", bin.c_str(), 1);
  }
  ~XdgOpenStub() { setenv("PATH", saved_.c_str(), 1); }
  XdgOpenStub(const XdgOpenStub&) = delete;
  XdgOpenStub& operator=(const XdgOpenStub&) = delete;

  std::filesystem::path record_path() const { return dir_.path() / "opened"; }

  // The addresses opened so far, waiting up to `limit` for `count` of them
  // (the launcher runs on its own and is not waited for by the program).
  std::vector<std::string> opened(std::size_t count = 1,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto lines = read_lines();
      if (lines.size() >= count || std::chrono::steady_clock::now() >= end) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::vector<std::string> read_lines() const {
    std::ifstream in(record_path());
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

  TempDir dir_;
  std::string saved_;
};

}  // namespace zeft::test
