/*
 * Looks a command up by name, runs its body the way its row asks and sends the result through the
 * call's responder. Sync rows run inside dispatch_command, task rows inside a spawned task, and
 * pool rows on a blocking thread with a callback that answers. Tasks hold plain pointers to the
 * row and to app_, so table_ must not change while calls are running.
 */
#include "lib/dispatcher.hpp"

#include <fmt/format.h>

#include "lib/log.hpp"

namespace zeft {

namespace {

// Runs a body and answers its call. An exception escaping the body becomes the
// row's worker text, so no body can take the process down.
void run_and_answer(const CommandRow& row, const Arguments& args, const AppHandle& app, const Responder& responder,
                    std::string_view kind) {
  Outcome outcome;
  try {
    outcome = row.body(Call{row.name, args, app});
  } catch (...) {
    // kind opens the description, as in "command throw_sync panicked ..." for a sync row and "task
    // throw_task panicked ..." for a task row.
    std::string description = panic_description(row.name, std::current_exception(), kind);
    log::error("zeft_cutter_lib", "command {} failed unexpectedly: {}", row.name, description);
    responder.reject(worker_text(row.failure, description));
    return;
  }
  if (outcome) {
    responder.resolve(*outcome);
  } else {
    responder.reject(outcome.error());
  }
}

}  // namespace

Dispatcher::Dispatcher(CommandTable table, AppHandle app) : table_(std::move(table)), app_(std::move(app)) {}

// Members are destroyed in reverse order of declaration, so runtime_ goes before app_ and table_,
// to which running tasks still point.
Dispatcher::~Dispatcher() = default;

const CommandRow* Dispatcher::find(std::string_view name) const {
  // The first match wins, so a second row of the same name would not be reached.
  for (const auto& row : table_) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

Runtime& Dispatcher::runtime() {
  // Keeps the making to a single Runtime when first calls race.
  std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<Runtime>(); });
  return *runtime_;
}

bool Dispatcher::dispatch_command(Invocation& invocation) {
  const CommandRow* row = find(invocation.command);
  if (!row) return false;

  switch (row->mode) {
    case RunMode::sync:
      run_and_answer(*row, invocation.arguments, app_, invocation.responder, "command");
      return true;

    case RunMode::task:
      runtime().spawn([row, app = &app_, inv = std::move(invocation)]() {
        run_and_answer(*row, inv.arguments, *app, inv.responder, "task");
      });
      return true;

    case RunMode::pool: {
      Runtime& rt = runtime();
      rt.spawn([row, app = &app_, rt = &rt, inv = std::move(invocation)]() mutable {
        // The body gets a pool thread of its own; this worker does not wait for it.
        auto shared = std::make_shared<Invocation>(std::move(inv));
        // The body and the callback are separate closures, so shared ownership keeps the
        // invocation and the outcome alive until both are done.
        auto outcome = std::make_shared<Outcome>();
        rt->run_blocking(
            row->name,
            [row, app, shared, outcome]() { *outcome = row->body(Call{row->name, shared->arguments, *app}); },
            [row, shared, outcome](std::optional<std::string> failure) {
              // With a failure set, the body did not return, so outcome holds no answer of its own
              // and is not read.
              if (failure) {
                log::error("zeft_cutter_lib", "command {} failed unexpectedly: {}", row->name, *failure);
                shared->responder.reject(worker_text(row->failure, *failure));
              } else if (*outcome) {
                shared->responder.resolve(**outcome);
              } else {
                shared->responder.reject(outcome->error());
              }
            });
      });
      return true;
    }
  }
  return false;
}

void Dispatcher::invoke(Invocation invocation) {
  if (!dispatch_command(invocation)) {
    log::debug("zeft_cutter_lib", "no command named {}", invocation.command);
    invocation.responder.reject(Json(command_not_found_text(invocation.command)));
  }
}

}  // namespace zeft
