#pragma once
// Sends the process log into a temporary file for one test and hands back its
// records without the date and time: "[target][LEVEL] message".
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/log.hpp"
#include "test_support/temp_dir.hpp"

namespace zeft::test {

class LogCapture {
 public:
  LogCapture() {
    log::Options options;
    options.dir = dir_.path();
    options.to_stdout = false;
    ok_ = log::init(options).has_value();
  }
  ~LogCapture() { log::shutdown(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool ok() const { return ok_; }

  std::vector<std::string> records() const {
    std::ifstream in(dir_.path() / (std::string(log::product_name) + ".log"), std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
      // "[date][time]" is 22 characters.
      out.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return out;
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

}  // namespace zeft::test
