#include "updater/relaunch.hpp"

#include <cerrno>
#include <cstring>
#include <linux/close_range.h>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "lib/private_files.hpp"

namespace zeft::updater {

std::string relaunch(const std::filesystem::path& program, std::span<const std::string> args) {
  std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Sockets, the log file and the session-bus connection must not survive
  // into the new program.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The new program starts with the user's own mask, as the first one did.
  zeft::with_user_file_mask([&] { return execv(path.c_str(), argv.data()); });
  return fmt::format("the program {} could not be started: {}", path, std::strerror(errno));
}

}  // namespace zeft::updater
