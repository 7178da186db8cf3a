/*
 * Starts a tool with posix_spawnp, collects its output through pipes and reaps it. start() wires
 * the pipes and moves the parent's ends into a ChildProcess; run_to_end() then alternates between
 * asking for the exit, sleeping in poll and reading, until the child has ended and both outputs
 * are at end of stream, or the limit has passed. A descriptor of -1 means closed or handed over.
 * Once reaped_ is set, kill_and_reap() leaves the pid alone, because the system may give that
 * number to another process.
 */
#include "transport/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/private_files.hpp"

extern char** environ;

namespace zeft::transport {

namespace {

// Resetting the variable makes a second call harmless; by then the number could belong to another
// open descriptor.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes whatever ends it still holds when it goes out of scope. This cleans up after the early
// returns in start() and drops the parent's copies of the child's ends; a write end left open here
// would keep end of stream from arriving.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
  bool open() {
    int fds[2];
    // Close-on-exec keeps these descriptors out of the programs started; the child gets its ends
    // through the dup2 actions in start().
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// Reads what is available on `fd` into `into`; closes it at end of stream or on
// an error other than "try again".
void read_available(int& fd, std::string& into) {
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The descriptor is passed by reference, so the owner's field becomes -1, which run_to_end()
    // takes as "this output is finished".
    close_fd(fd);
    return;
  }
}

// After a death by signal exit_code stays 0, so exited_normally must be checked first.
ChildExit exit_of(int status) {
  ChildExit e;
  if (WIFEXITED(status)) {
    e.exited_normally = true;
    e.exit_code = WEXITSTATUS(status);
  }
  return e;
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::start(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             ChildInput input) {
  Pipe in, out, err;
  if ((input == ChildInput::pipe && !in.open()) || !out.open() || !err.open()) {
    return std::unexpected(std::string(std::strerror(errno)));
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (input == ChildInput::pipe) {
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  // A session of its own; the default signal dispositions (an ignored SIGPIPE
  // must not leak into the tool).
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // An empty mask, so that signals blocked in the calling thread are not blocked in the tool.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The array borrows the callers' strings, which outlive the spawn, and must end with a null
  // pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = zeft::with_user_file_mask(
      [&] { return ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ); });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));

  ChildProcess child;
  child.pid_ = pid;
  child.started_ = std::chrono::steady_clock::now();
  // Taking the ends out of the pipes keeps their destructors from closing them. With the null
  // device in.write is already -1, and so is in_fd_.
  child.in_fd_ = std::exchange(in.write, -1);
  child.out_fd_ = std::exchange(out.read, -1);
  child.err_fd_ = std::exchange(err.read, -1);
  ::fcntl(child.out_fd_, F_SETFL, ::fcntl(child.out_fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(child.err_fd_, F_SETFL, ::fcntl(child.err_fd_, F_GETFL) | O_NONBLOCK);
  return child;
}

// The source is left with no descriptors and counts as reaped, so its destructor closes and kills
// nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, true)),
      in_fd_(std::exchange(other.in_fd_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)),
      started_(other.started_) {}

ChildProcess::~ChildProcess() {
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
  kill_and_reap();
}

void ChildProcess::close_input() { close_fd(in_fd_); }

int ChildProcess::release_input() { return std::exchange(in_fd_, -1); }

void ChildProcess::kill_and_reap() {
  // Without the guard a pid_ of -1 would reach kill(-1), which signals every process this user may
  // signal.
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);  // the whole session's group: the tool and anything it started
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

ChildRun ChildProcess::run_to_end(std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
  using clock = std::chrono::steady_clock;
  ChildRun run;
  // Counted from start(), so time spent before this call, such as writing the input, uses up the
  // limit too.
  const auto deadline = started_ + limit;
  bool ended = reaped_;
  // Readable once the child has ended: a child that closes its output before
  // it ends is then seen to end at once rather than at the next poll.
  struct ExitWatch {
    int fd = -1;
    ~ExitWatch() { close_fd(fd); }
  } exit_watch;
  // When no such descriptor can be had this is -1, and the end is noticed at the next poll
  // interval instead.
  if (!ended) exit_watch.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    if (!ended) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended = true;
        reaped_ = true;
        run.exit = exit_of(status);
      } else if (r < 0 && errno != EINTR) {
        run.end = ChildRun::End::wait_failed;
        run.wait_error = std::strerror(errno);
        kill_and_reap();
        return run;
      }
    }
    // Both are needed: output can still sit in the pipes after the exit, and a child can close its
    // outputs and run on.
    if (ended && out_fd_ < 0 && err_fd_ < 0) break;
    auto now = clock::now();
    if (now >= deadline) {
      if (!ended) {
        kill_and_reap();
        run.end = ChildRun::End::timed_out;
        return run;
      }
      // Ended, but something it started still holds the pipes open: that
      // leftover is still in the tool's session group, so it goes too.
      ::kill(-pid_, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
    // Counts the output entries only, so that with both outputs closed the loop goes straight back
    // to waitpid.
    const nfds_t pipes = n;
    if (!ended && exit_watch.fd >= 0) fds[n++] = {exit_watch.fd, POLLIN, 0};
    // The cast drops fractions: with 0.4 ms left the wait is 0, and the 1 added below keeps the
    // loop from spinning. A poll of 50 ms thus sleeps at most 51.
    auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now), poll);
    ::poll(n == 0 ? nullptr : fds, n, static_cast<int>(wait.count()) + 1);
    if (pipes == 0) continue;
    // Both are tried whatever poll reported; the descriptors are non-blocking, so an empty pipe
    // returns at once.
    if (out_fd_ >= 0) read_available(out_fd_, run.out);
    if (err_fd_ >= 0) read_available(err_fd_, run.err);
  }
  // Still open only after the break at the deadline: this takes what the pipes already hold.
  if (out_fd_ >= 0) read_available(out_fd_, run.out);
  if (err_fd_ >= 0) read_available(err_fd_, run.err);
  close_fd(out_fd_);
  close_fd(err_fd_);
  run.end = ChildRun::End::exited;
  return run;
}

}  // namespace zeft::transport
