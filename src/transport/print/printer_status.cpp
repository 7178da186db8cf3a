/*
 * Turns the text lpstat prints into a default queue name or a QueueState. The two parse functions
 * work on text alone and hold the rules for reading it; default_printer and queue_state run the
 * tool, pass its output through utf8_lossy and hand it on. A tool that gave no result and text
 * that does not fit both end as nullopt, so a caller cannot tell them apart.
 */
#include "transport/print/printer_status.hpp"

#include "lib/utf8.hpp"
#include "transport/print/print_tools.hpp"
#include "transport/print/queue_name.hpp"
#include "transport/text.hpp"

namespace zeft::transport {

Json to_json(const QueueState& s) {
  Json j;
  j["paused"] = s.paused;
  j["offline"] = s.offline;
  j["error"] = s.error;
  j["jobs"] = s.jobs;
  return j;
}

std::optional<std::string> parse_default_printer(std::string_view out) {
  for (auto raw : lines_of(out)) {
    auto line = trim(raw);
    if (line.empty()) continue;
    // The first line that is not blank settles the result, and later lines are not read.
    if (to_lower(line).starts_with("no ")) return std::nullopt;
    // Searching from the end takes the text after the last ": ", so "system default destination:
    // HP_1" gives "HP_1".
    auto at = line.rfind(": ");
    if (at == std::string_view::npos) return std::nullopt;
    auto candidate = trim(line.substr(at + 2));
    if (!is_queue_name(candidate)) return std::nullopt;
    return std::string(candidate);
  }
  return std::nullopt;
}

std::optional<QueueState> parse_queue_state(std::string_view out, std::string_view queue) {
  // The closing blank keeps queue "HP" from matching the line of a queue "HP2".
  const std::string printer_prefix = "printer " + std::string(queue) + " ";
  const std::string job_prefix = std::string(queue) + "-";
  QueueState state;
  bool seen = false;
  bool inside = false;
  for (auto line : lines_of(out)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(printer_prefix)) {
      seen = true;
      // Only the text after the name is searched, so a queue whose own name contains "disabled"
      // does not count as paused.
      if (line.substr(printer_prefix.size()).find("disabled") != std::string_view::npos) state.paused = true;
      inside = true;
      continue;
    }
    // Indented lines belong to the printer line above them; the first line that is not indented
    // ends that block.
    if (inside && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      auto lower = to_lower(line);
      if (lower.find("unable") != std::string::npos || lower.find("error") != std::string::npos ||
          lower.find("offline") != std::string::npos) {
        state.error = true;
      }
      continue;
    }
    inside = false;
    if (line.starts_with(job_prefix)) {
      auto words = words_of(line.substr(job_prefix.size()));
      // For queue "HP", "HP-12 ann" leaves "12" and counts as a job, while "HP-Laser-3 ann" leaves
      // "Laser-3", another queue's job, and does not.
      if (!words.empty() && words.front().find_first_not_of("0123456789") == std::string_view::npos) {
        ++state.jobs;
      }
    }
  }
  if (!seen) return std::nullopt;
  return state;
}

std::optional<std::string> default_printer(const TransportLimits& limits) {
  auto run = run_lpstat({"-d"}, limits);
  if (!run) return std::nullopt;
  return parse_default_printer(utf8_lossy(run->out));
}

std::optional<QueueState> queue_state(std::string_view queue, const PrintQueueOptions& options) {
  auto found = find_print_queue(queue, options);
  if (!found) return std::nullopt;
  const std::string& name = found->queue;
  if (name.starts_with("usb:") || name.starts_with("com:")) return std::nullopt;
  auto run = run_lpstat({"-p", name, "-o", name}, options.limits);
  if (!run) return std::nullopt;
  return parse_queue_state(utf8_lossy(run->out), name);
}

}  // namespace zeft::transport
