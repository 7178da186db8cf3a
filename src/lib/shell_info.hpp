#pragma once
// The `shell_info` command: the application's version, the web engine's
// version, the platform, the architecture and the computer's name.
//
// The computer's name comes from the first program of the chain that ends
// with status 0 (`scutil --get ComputerName`, then `hostname -s`), each run
// without a shell and killed after 2 s so that a hung tool cannot hold the
// window; its output is cleaned by clean_host_name().
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.hpp"
#include "lib/json.hpp"

namespace zeft {

struct HostNameProgram {
  std::string program;  // looked up on PATH
  std::vector<std::string> args;
};

inline constexpr std::chrono::milliseconds host_name_time_limit{2000};

// scutil --get ComputerName, then hostname -s.
std::vector<HostNameProgram> host_name_programs();

// Decoded as UTF-8 (invalid sequences become U+FFFD), white space trimmed,
// control characters dropped, at most 60 characters kept, trimmed again;
// none when nothing is left.
std::optional<std::string> clean_host_name(std::string_view output);

// The output of the first program that ends with status 0, cleaned; none when
// every program failed (not started, non-zero status, signal, time limit).
// A program that succeeds with empty output ends the chain with none.
std::optional<std::string> find_host_name(const std::vector<HostNameProgram>& chain,
                                          std::chrono::milliseconds limit = host_name_time_limit);

// "x86_64", "aarch64", ... as built.
std::string_view build_arch();
// The version of the web engine the shell is built on (three dotted numbers).
std::string_view framework_version();

// {app_version, framework_version, platform, arch, hostname} in that order.
Json shell_info_reply(std::string_view app_version, const std::optional<std::string>& hostname);

// The command body (sync).
Outcome shell_info_command(const Call& call);

}  // namespace zeft
