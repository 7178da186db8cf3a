#pragma once
// The asynchronous runtime of the command tasks: a few worker threads that run
// short tasks, and a blocking pool that gives each long body a thread of its
// own for as long as it runs (so two sends or two nests run at the same time).
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zeft {

class Runtime {
 public:
  explicit Runtime(std::size_t workers = 2);
  // Waits for every started task and pool body to finish.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a task on a worker thread.
  void spawn(std::function<void()> task);

  // Runs `body` on a thread of the blocking pool; then `done` runs on a worker
  // thread with the body's result: empty on success, else the description of
  // why the body ended without returning (what it threw, or why it got no thread).
  // `name` names the task in that description.
  void run_blocking(std::string name, std::function<void()> body,
                    std::function<void(std::optional<std::string> failure)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The description of a body that threw: "task {name} panicked with message \"{what}\""
// (or "task {name} panicked" when the exception carries no message); `kind`
// replaces "task" for bodies that run outside the runtime ("command").
std::string panic_description(std::string_view name, std::exception_ptr error, std::string_view kind = "task");

}  // namespace zeft
