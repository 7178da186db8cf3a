#pragma once
// Starting an external program without a shell: the program is looked up on
// PATH, its arguments are passed one by one, it runs in a session of its own
// (so it can never stop at a password prompt on our terminal) and its standard
// output and error are pipes. A child still running when its owner lets go of
// it is killed together with its process group, and reaped.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zeft::transport {

enum class ChildInput {
  null_device,  // standard input reads from /dev/null
  pipe,         // standard input is a pipe the caller writes into
};

struct ChildExit {
  bool exited_normally = false;  // false: ended by a signal
  int exit_code = 0;             // when it exited normally
  bool success() const { return exited_normally && exit_code == 0; }
};

// What one bounded run of a tool produced.
struct ChildRun {
  enum class End {
    exited,     // the tool ended by itself; `exit` says how
    timed_out,  // it outlived its limit and was killed and reaped
    wait_failed // asking whether it had ended failed; it was killed and reaped
  };
  End end = End::exited;
  ChildExit exit;
  std::string out;
  std::string err;
  std::string wait_error;  // the system's text when `end` is wait_failed
};

class ChildProcess {
 public:
  // Starts `program` with `args`. Fails with the system's text for the reason
  // (for a program that is not on PATH: "No such file or directory").
  static std::expected<ChildProcess, std::string> start(const std::string& program,
                                                        const std::vector<std::string>& args,
                                                        ChildInput input);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The write end of standard input (ChildInput::pipe), or -1. Whoever writes
  // owns closing it: call close_input() when done.
  int input_fd() const { return in_fd_; }
  void close_input();
  // Hands the write end of standard input over to the caller, who closes it.
  int release_input();

  // Reads standard output and error while the child runs, asks every `poll`
  // whether it has ended, and once `limit` has passed since the start kills
  // its process group and reaps it. Reading while it runs keeps a talkative
  // tool from blocking on a full pipe.
  ChildRun run_to_end(std::chrono::milliseconds limit, std::chrono::milliseconds poll);

  // Kills the child's process group and reaps the child (no-op once reaped).
  void kill_and_reap();

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace zeft::transport
