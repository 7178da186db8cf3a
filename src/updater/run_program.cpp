/*
 * Starts a program with posix_spawnp, reads its joined output from a pipe and then collects its
 * exit status, all against one deadline. Reading normally ends when the last holder of the pipe's
 * write end closes it, and only then is the process waited for. On a timeout the child is killed
 * but still waited for, so that no zombie stays behind, and the caller gets an error instead of
 * the output so far.
 */
#include "updater/run_program.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/private_files.hpp"

extern char** environ;

namespace zeft::updater {

std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv,
                                                      std::chrono::milliseconds limit) {
  if (argv.empty()) return std::unexpected(std::string("no program to run"));
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(fmt::format("pipe: {}", std::strerror(errno)));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies on 1 and 2 do not inherit close-on-exec, so they survive into the program while
  // both original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
  // child.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = zeft::with_user_file_mask(
      [&] { return posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ); });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // While this process held the write end open, read would never report the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::unexpected(fmt::format("{} could not be started: {}", argv[0], std::strerror(rc)));
  }

  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + limit;
  auto remaining_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1'000'000)) : 0;
  };
  ProgramResult result;
  bool timed_out = false;
  char buf[4096];
  while (true) {
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, remaining_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Pieces beyond the limit are still read and then dropped; a child writing to a full pipe
    // would otherwise block.
    if (result.output.size() < 65536) result.output.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);

  int status = 0;
  if (timed_out) kill(pid, SIGKILL);
  while (true) {
    // Without a timeout this only looks and returns, about every 5 ms, so a child that closed its
    // output but runs on still meets the deadline. After SIGKILL it can block.
    pid_t w = waitpid(pid, &status, timed_out ? 0 : WNOHANG);
    if (w == pid) break;
    if (w < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("waiting for {}: {}", argv[0], std::strerror(errno)));
    }
    // Still running after closing its output.
    if (remaining_ms() == 0) {
      timed_out = true;
      kill(pid, SIGKILL);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (timed_out) {
    return std::unexpected(fmt::format("{} did not finish within {} ms", argv[0], limit.count()));
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zeft::updater
