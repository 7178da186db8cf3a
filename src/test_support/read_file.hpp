#pragma once
// A whole file as bytes, for tests that compare what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zeft::test {

// The file's bytes; empty when it cannot be opened, and what was read before a
// read error (e.g. a folder), which is not thrown.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zeft::test
