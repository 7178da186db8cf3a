/*
 * Builds the list of places a job can go and looks one up in it. A listing runs `lpstat -v`,
 * parses its lines and appends the serial ports; a lookup checks the name, takes a fresh listing
 * and refuses queues whose URI leads to a file or to nowhere. Trouble with `lpstat` becomes a log
 * line and not an error for the caller. The last such line is kept under a mutex for the whole
 * process, and a successful listing clears it.
 */
#include "transport/print/print_queues.hpp"

#include <mutex>

#include <fmt/format.h>

#include "lib/log.hpp"
#include "lib/utf8.hpp"
#include "transport/print/print_tools.hpp"
#include "transport/print/queue_name.hpp"
#include "transport/serial/serial_port_list.hpp"
#include "transport/text.hpp"

namespace zeft::transport {

std::vector<QueueDevice> parse_lpstat_devices(std::string_view out) {
  constexpr std::string_view prefix = "device for ";
  std::vector<QueueDevice> queues;
  for (auto raw : lines_of(out)) {
    // Trimming also removes the carriage return of a CRLF line and any indentation before the
    // prefix.
    auto line = trim(raw);
    if (!line.starts_with(prefix)) continue;
    auto rest = line.substr(prefix.size());
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = trim(rest.substr(0, colon));
    if (name.empty()) continue;
    auto uri = trim(rest.substr(colon + 1));
    // A line with a name but no URI is still a queue; its detail is none and not an empty string.
    queues.push_back(QueueDevice{std::string(name), std::string(name),
                                 uri.empty() ? std::nullopt : std::optional<std::string>(std::string(uri)),
                                 std::nullopt});
  }
  return queues;
}

namespace {

// The print-system trouble last logged; empty while the print system answers.
// The device list is polled every few seconds, and a stopped scheduler would
// otherwise repeat the same warning on every poll.
std::mutex trouble_mutex;
std::string last_trouble;

// Compares and stores under one lock, so two listings that meet the same trouble at once cannot
// both take it for new.
bool trouble_is_new(const std::string& trouble) {
  std::lock_guard lock(trouble_mutex);
  if (trouble == last_trouble) return false;
  last_trouble = trouble;
  return true;
}

void warn_trouble(const std::string& trouble) {
  if (trouble_is_new(trouble)) log::warn(cups_log_target, "{}", trouble);
}

}  // namespace

void forget_print_system_trouble() {
  std::lock_guard lock(trouble_mutex);
  last_trouble.clear();
}

// Gives what could be found, in three cases: no answer leaves only serial ports, a failed `lpstat`
// still contributes the lines it printed, and a success also resets the remembered trouble.
std::vector<QueueDevice> list_print_queues(const PrintQueueOptions& options) {
  std::vector<QueueDevice> queues;
  auto run = run_lpstat({"-v"}, options.limits);
  if (!run) {
    warn_trouble("plot: `lpstat -v` did not answer; no print queues listed");
  } else {
    queues = parse_lpstat_devices(utf8_lossy(run->out));
    if (run->success) {
      // Without this reset, a fault that returns with the same text after a recovery would not be
      // logged.
      forget_print_system_trouble();
      log::info(cups_log_target, "plot: `lpstat -v` listed {} print queue(s)", queues.size());
    } else {
      auto err = std::string(trim(utf8_lossy(run->err)));
      // The exit code and error text are part of the remembered string, so a change in either
      // counts as new trouble. A tool ended by a signal has no exit code and shows as "?".
      warn_trouble(fmt::format(
          "plot: `lpstat -v` failed (exit {}) — the print system did not answer, which is not the same as "
          "this computer having no printers{}",
          run->exit_code ? std::to_string(*run->exit_code) : std::string("?"),
          err.empty() ? std::string() : ": " + err));
    }
  }
  // The ports are added whatever `lpstat` did, so print-system trouble does not hide them.
  auto serial = options.list_serial ? options.list_serial() : list_serial_ports();
  queues.insert(queues.end(), serial.begin(), serial.end());
  return queues;
}

std::optional<std::string> not_a_machine_reason(std::string_view uri_in) {
  auto uri = trim(uri_in);
  auto lower = to_lower(uri);
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // A drive path needs a letter, a colon and a slash of either kind: "C:\plot.prn" and "d:/x"
  // match, "1:/x" does not.
  bool drive = uri.size() >= 3 && letter(uri[0]) && uri[1] == ':' && (uri[2] == '\\' || uri[2] == '/');
  // CUPS's `lpstat -v` shows a file: URI without its scheme ("///dev/null"),
  // so a bare path is a file too.
  bool path = uri.starts_with("/");
  if (lower == "file" || lower.starts_with("file:") || lower.starts_with("portprompt") || drive || path) {
    return std::string("it writes the job to a file instead of sending it to a machine");
  }
  // "nul" must match whole, while "null:" is a prefix, so "nullx" passes as a machine.
  if (lower == "nul" || lower == "nul:" || lower.starts_with("null:")) {
    return std::string("it throws the job away instead of sending it to a machine");
  }
  return std::nullopt;
}

std::expected<QueueDevice, TransportFailure> find_print_queue(std::string_view name_in,
                                                              const PrintQueueOptions& options) {
  auto name = trim(name_in);
  // Checked before the listing, so a malformed name starts no tool and is not repeated in the
  // message.
  if (!is_queue_name(name)) {
    return std::unexpected(
        transport_failure(code_device_unreachable, "that is not the name of a print queue on this computer"));
  }
  // Listed anew for each lookup, since a queue may have been removed or pointed elsewhere since
  // the user chose it.
  auto queues = list_print_queues(options);
  const QueueDevice* found = nullptr;
  for (const auto& q : queues) {
    if (q.queue == name) {
      found = &q;
      break;
    }
  }
  // An empty listing gets its own advice, to add a printer; otherwise the message names what does
  // exist.
  if (!found && queues.empty()) {
    return std::unexpected(transport_failure(
        code_device_unreachable,
        "this computer has no print queues. Add the plotter in the system's printer settings first — on Linux it "
        "appears as a USB printer, not as a serial port."));
  }
  if (!found) {
    std::string names;
    for (const auto& q : queues) {
      if (!names.empty()) names += ", ";
      names += q.queue;
    }
    return std::unexpected(transport_failure(
        code_device_unreachable,
        fmt::format("`{}` is not one of this computer's print queues ({}). Choose the machine again — it may have "
                    "been removed or renamed since the list was made.",
                    name, names)));
  }
  // A queue without a URI cannot be judged and is let through.
  if (found->detail) {
    if (auto why = not_a_machine_reason(*found->detail)) {
      return std::unexpected(transport_failure(
          code_destination_not_a_machine,
          fmt::format("`{}` is set up so that {} ({}). Nothing was sent. Point the queue back at the plotter in the "
                      "system's printer settings — a cutting pattern must not be written to disk.",
                      found->queue, *why, *found->detail)));
    }
  }
  return *found;
}

}  // namespace zeft::transport
