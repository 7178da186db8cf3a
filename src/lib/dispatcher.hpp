#pragma once
// The command dispatcher: the one handler of every command call.
#include <memory>
#include <mutex>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/command_table.hpp"
#include "lib/invocation.hpp"
#include "lib/runtime.hpp"

namespace zeft {

class Dispatcher {
 public:
  Dispatcher(CommandTable table, AppHandle app);
  // Waits for the tasks still running.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Takes the invocation (true) when its name is in the table, declines it
  // (false, the invocation left untouched) otherwise. A sync command is
  // answered before this returns; a task command is answered later from a
  // runtime thread. An exception escaping a body never leaves the dispatcher:
  // it becomes the row's worker text.
  bool dispatch_command(Invocation& invocation);

  // dispatch_command, and for a declined name the bridge's own rejection
  // "Command {} not found".
  void invoke(Invocation invocation);

  const AppHandle& app() const { return app_; }

 private:
  const CommandRow* find(std::string_view name) const;
  Runtime& runtime();

  CommandTable table_;
  AppHandle app_;
  std::unique_ptr<Runtime> runtime_;  // made on first use
  std::once_flag runtime_once_;
};

}  // namespace zeft
