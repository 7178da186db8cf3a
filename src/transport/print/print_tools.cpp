/*
 * Runs a command-line tool with a time limit and an empty standard input, and returns its output
 * and exit state, or nothing when it could not be run to its end.
 */
#include "transport/print/print_tools.hpp"

#include "transport/child_process.hpp"

namespace zeft::transport {

namespace {

// Both public functions come through here and differ in the limit and in how much of the answer
// they pass on.
std::optional<CommandOutput> run_tool(const std::string& program, const std::vector<std::string>& args,
                                      std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
  auto child = ChildProcess::start(program, args, ChildInput::null_device);
  if (!child) return std::nullopt;
  ChildRun run = child->run_to_end(limit, poll);
  // A time-out and a failed wait both end here, and output read so far is dropped.
  if (run.end != ChildRun::End::exited) return std::nullopt;
  CommandOutput out;
  out.exited_normally = run.exit.exited_normally;
  // The code stays unset after a death by signal, so callers can tell that from an exit with 0.
  if (run.exit.exited_normally) out.exit_code = run.exit.exit_code;
  out.success = run.exit.success();
  out.out = std::move(run.out);
  out.err = std::move(run.err);
  return out;
}

}  // namespace

std::optional<CommandOutput> run_lpstat(const std::vector<std::string>& args, const TransportLimits& limits) {
  return run_tool("lpstat", args, limits.lpstat, limits.tool_poll);
}

std::optional<ToolAnswer> run_with_time_out(const std::string& program, const std::vector<std::string>& args,
                                            std::chrono::milliseconds limit, const TransportLimits& limits) {
  auto r = run_tool(program, args, limit, limits.tool_poll);
  if (!r) return std::nullopt;
  // An unsuccessful tool still gives an answer; the caller must look at success, not just at
  // whether there is a value.
  return ToolAnswer{r->success, std::move(r->out)};
}

}  // namespace zeft::transport
