/*
 * Builds the shell_info reply by running the host name programs in turn and cleaning the output of
 * the first that exits with status 0. Cleaning works on code points rather than bytes, so the
 * length limit cannot split a character, and the result is then encoded as UTF-8 again. The
 * programs run anew for each command call, which waits for them.
 */
#include "lib/shell_info.hpp"

#include "lib/utf8.hpp"
#include "transport/child_process.hpp"
#include "transport/code_points.hpp"

namespace zeft {

namespace {

constexpr std::size_t host_name_max_chars = 60;

// The lead byte carries the top bits and each following byte six more: U+0416 gives 0xC0 | 0x10 =
// 0xD0, then 0x80 | 0x16 = 0x96.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// For all-blank input begin runs up to end, so the result is empty.
std::vector<std::uint32_t> trimmed(const std::vector<std::uint32_t>& cps) {
  std::size_t begin = 0, end = cps.size();
  while (begin < end && transport::is_white_space(cps[begin])) ++begin;
  while (end > begin && transport::is_white_space(cps[end - 1])) --end;
  return {cps.begin() + static_cast<std::ptrdiff_t>(begin), cps.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace

std::vector<HostNameProgram> host_name_programs() {
  return {{"scutil", {"--get", "ComputerName"}}, {"hostname", {"-s"}}};
}

std::optional<std::string> clean_host_name(std::string_view output) {
  auto decoded = transport::code_points(utf8_lossy(output));
  if (!decoded) return std::nullopt;  // cannot happen after the lossy decoding
  std::vector<std::uint32_t> kept;
  for (std::uint32_t cp : trimmed(*decoded)) {
    if (transport::is_control(cp)) continue;
    // Tested after the control check, so dropped characters do not count towards the 60.
    if (kept.size() == host_name_max_chars) break;
    kept.push_back(cp);
  }
  // The cut can leave white space at the end: 55 letters, five spaces and more text are cut to 60,
  // then trimmed to 55.
  kept = trimmed(kept);
  if (kept.empty()) return std::nullopt;
  std::string out;
  for (std::uint32_t cp : kept) append_utf8(out, cp);
  return out;
}

std::optional<std::string> find_host_name(const std::vector<HostNameProgram>& chain, std::chrono::milliseconds limit) {
  for (const auto& step : chain) {
    // With the null device as input, a program that reads standard input meets its end at once
    // instead of waiting.
    auto child = transport::ChildProcess::start(step.program, step.args, transport::ChildInput::null_device);
    if (!child) continue;
    transport::ChildRun run = child->run_to_end(limit, std::chrono::milliseconds(20));
    if (run.end != transport::ChildRun::End::exited || !run.exit.success()) continue;
    return clean_host_name(run.out);
  }
  return std::nullopt;
}

std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

std::string_view framework_version() { return ZEFT_FRAMEWORK_VERSION; }

Json shell_info_reply(std::string_view app_version, const std::optional<std::string>& hostname) {
  Json reply = Json::object();
  reply["app_version"] = std::string(app_version);
  reply["framework_version"] = std::string(framework_version());
  reply["platform"] = "linux";
  reply["arch"] = std::string(build_arch());
  // The key stays in the reply as null when no name was found.
  reply["hostname"] = hostname ? Json(*hostname) : Json(nullptr);
  return reply;
}

Outcome shell_info_command(const Call& call) {
  return reply(shell_info_reply(call.app.version(), find_host_name(host_name_programs())));
}

}  // namespace zeft
