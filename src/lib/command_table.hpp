#pragma once
// The command table: which names the dispatcher knows, how each runs and what
// its caller gets when its body fails unexpectedly. The table is a value, so
// tests build their own; the program's table is production_command_table().
// A row may also carry a granted shell command name ("updater|check"): the
// desktop shell hands the shell commands it does not answer itself to the
// dispatcher, so such commands need no GTK code.
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.hpp"
#include "lib/json.hpp"

namespace zeft {

enum class RunMode {
  sync,  // runs at once on the thread that delivered the call (the main thread)
  task,  // a task of the asynchronous runtime that answers without blocking work
  pool,  // a task that hands its body to the blocking pool and awaits it
};

// The rejection of a body that ended without returning (it threw, or its
// thread could not be had); {} is the runtime's description of the failure.
enum class WorkerText {
  description,          // the description alone, as a text
  plot_module,          // CommandError ZEFT_PLOT_UNKNOWN "the plotter module stopped unexpectedly ({})"
  plot_send,            // as plot_module, plus "Nothing about what reached the machine is known — ..."
  send_task,            // CommandError ZEFT_PLOT_UNKNOWN "the send task failed: {}"
  plot_module_stopped,  // CommandError ZEFT_PLOT_UNKNOWN "the plotter module stopped ({})"
  nesting,              // text "The nesting engine stopped unexpectedly ({})"
};

Json worker_text(WorkerText form, std::string_view description);

struct CommandRow {
  std::string name;  // snake_case, matched exactly
  RunMode mode;
  CommandBody body;
  WorkerText failure = WorkerText::description;
};

using CommandTable = std::vector<CommandRow>;

// The program's table (command_table.cpp): one row per command whose body exists.
CommandTable production_command_table();

}  // namespace zeft
