#pragma once
// Connects the nesting engine's log facade to the application's log, once per
// process, unless a sink is already in place (the benchmark installs its own).
namespace zeft::nesting {

void connect_engine_log();

}  // namespace zeft::nesting
