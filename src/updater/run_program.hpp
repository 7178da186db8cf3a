#pragma once
// Runs an external program without a shell: arguments as a list, standard
// input on the null device, output and errors collected, and a time limit
// after which the program is killed.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace zeft::updater {

struct ProgramResult {
  int exit_code = -1;   // -1 when ended by a signal
  std::string output;   // standard output and error together, at most 64 KiB kept
};

// `argv[0]` is looked up on PATH. Fails only when the program cannot be
// started or outlives `limit` (it is then killed).
std::expected<ProgramResult, std::string> run_program(const std::vector<std::string>& argv,
                                                      std::chrono::milliseconds limit);

}  // namespace zeft::updater
