/*
 * Spawns xdg-open straight from an argument array and turns a spawn error into the returned text;
 * the child's exit status is collected and then dropped.
 */
#include "lib/open_in_browser.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <system_error>

#include <fmt/format.h>

#include "lib/private_files.hpp"


extern char** environ;

namespace zeft {

std::expected<void, std::string> open_in_browser(std::string_view address) {
  std::string program = "xdg-open";
  // A string_view need not end in a null byte and argv wants writable characters, so both strings
  // are owned copies.
  std::string argument(address);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc =
      with_user_file_mask([&] { return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); });
  if (rc != 0) {
    return std::unexpected(
        fmt::format("ZEFT_INTERNAL: could not open a browser ({})", std::system_category().message(rc)));
  }
  // Nobody waits for the launcher; this thread only collects it when it ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace zeft
