#pragma once
// Test support: a folder of stand-in tools (shell scripts) put on PATH.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>

#include "test_support/temp_dir.hpp"

namespace zeft::transport::test {

class FakeTools {
 public:
  FakeTools() { std::filesystem::create_directories(bin()); }
  std::filesystem::path bin() const { return tmp_.path() / "bin"; }
  std::filesystem::path file(const std::string& name) const { return tmp_.path() / name; }

  // A tool running `body` under /bin/sh, with the ordinary system folders on its PATH.
  void add(const std::string& name, const std::string& body) {
    auto p = bin() / name;
    std::ofstream(p) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  }
  // PATH holds only the stand-ins.
  void only() const { ::setenv("PATH", bin().c_str(), 1); }
  // The stand-ins first, then the system's tools.
  void first() const { ::setenv("PATH", (bin().string() + ":/usr/sbin:/usr/bin:/sbin:/bin").c_str(), 1); }

 private:
  zeft::test::TempDir tmp_;
};

// Whether the process is gone (an unreaped zombie counts as gone: it runs nothing).
inline bool process_gone(const std::string& pid_text) {
  if (pid_text.empty()) return true;
  int pid = std::stoi(pid_text);
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zeft::transport::test
