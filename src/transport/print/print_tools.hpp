#pragma once
// Running the print service's command-line tools (`lpstat`, `lpinfo`,
// `lpadmin`) with a time limit. The tools reach the CUPS that CUPS_SERVER
// names when it is set, as they always do.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "transport/transport_limits.hpp"

namespace zeft::transport {

inline constexpr std::string_view cups_log_target = "zeft_cutter_lib::transport::print::cups";

struct CommandOutput {
  bool exited_normally = false;
  std::optional<int> exit_code;  // when it exited normally
  bool success = false;          // exit status 0
  std::string out;               // standard output (bytes)
  std::string err;               // standard error (bytes)
};

// `lpstat` with `args`, stopped at limits.lpstat. Nothing when it cannot be
// started, its state cannot be read, or it does not finish in time (then it is
// killed and reaped).
std::optional<CommandOutput> run_lpstat(const std::vector<std::string>& args, const TransportLimits& limits = {});

struct ToolAnswer {
  bool success = false;
  std::string out;
};

// Any tool with a limit; the same conditions give nothing.
std::optional<ToolAnswer> run_with_time_out(const std::string& program, const std::vector<std::string>& args,
                                            std::chrono::milliseconds limit, const TransportLimits& limits = {});

}  // namespace zeft::transport
