/*
 * Carries a job from its driver lookup to the machine and answers with what was sent. The stream
 * that is simulated and hashed is the same one handed to the transport, so the digest in the
 * result describes the bytes that went out. Refusals are settled before the first progress event,
 * and once the road is entered, failures pass through one helper that logs them. The device value
 * picks the connection: a TCP address, a serial port written as a queue name, or a print queue.
 */
#include "plot/plot_send.hpp"

#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "check/simulate_plot_job.hpp"
#include "emit/calibration_gate.hpp"
#include "lib/log.hpp"
#include "plot/plot_codes.hpp"
#include "transport/print/print_queue_send.hpp"
#include "transport/progress_context.hpp"
#include "transport/serial/serial_send.hpp"
#include "transport/tcp/tcp_send.hpp"

namespace zeft::plot {
using plotter::PlotDevice;
using plotter::QueueDestination;
using plotter::TcpDestination;
using plotter::TransportKind;
using Clock = std::chrono::steady_clock;

std::string_view origin_name(JobOrigin origin) { return origin == JobOrigin::Calibration ? "Calibration" : "Editor"; }

namespace {

// The prefix is case-sensitive: "com:/dev/ttyUSB0" is a serial port, "COM3" is an ordinary print
// queue, and a bare "com:" counts as serial with an empty path.
bool is_serial_queue(const QueueDestination& q) { return q.queue.size() >= 4 && q.queue.starts_with("com:"); }

// The log's compact JSON with its keys in sorted order.
std::string sorted_json(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced instead of throwing, so an odd byte in a name or message cannot
  // break off a send through its log line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// JSON has no spelling for infinity or NaN, so such values are logged as null.
nlohmann::json number_or_null(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

// The clamp keeps a negative count from wrapping to a huge unsigned number.
std::uint64_t elapsed_ms(Clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Lets callers skip building a log entry that would be dropped.
bool logs(spdlog::level::level_enum level) { return log::target(log_target)->should_log(level); }

}  // namespace

// Dropping the four characters of "com:" leaves the port path. The text goes both into the log and
// into the result's transport field.
std::string device_text(const PlotDevice& device) {
  if (const auto* t = std::get_if<TcpDestination>(&device)) return fmt::format("tcp_raw ({}:{})", t->host, t->port);
  const auto& q = std::get<QueueDestination>(device);
  if (is_serial_queue(q)) return fmt::format("serial ({})", q.queue.substr(4));
  return fmt::format("usb_print (CUPS/spooler queue `{}`)", q.queue);
}

TransportKind device_kind(const PlotDevice& device) {
  if (std::holds_alternative<TcpDestination>(device)) return TransportKind::tcp_raw;
  return is_serial_queue(std::get<QueueDestination>(device)) ? TransportKind::serial : TransportKind::usb_print;
}

std::expected<plotter::json::SendResult, CommandError> plot_send_job(const AppHandle& app, const plotter::PlotJob& job,
                                                                   const PlotDevice& device,
                                                                   const std::optional<std::string>& expected_sha256,
                                                                   JobOrigin origin, const SendRoad& road) {
  // Taken before the driver lookup, so the reported time covers checking and compiling as well as
  // sending.
  const Clock::time_point start = Clock::now();
  const std::string device_line = device_text(device);
  if (logs(spdlog::level::info)) {
    nlohmann::json entry;
    entry["contours"] = job.contours.size();
    entry["copies"] = job.settings.copies;
    entry["device"] = device_line;
    entry["driver"] = job.driver_id;
    entry["origin"] = std::string(origin_name(origin));
    entry["revision"] = job.driver_revision;
    entry["sha_checked"] = expected_sha256.has_value();
    log::info(log_target, "plot_send → {}", sorted_json(entry));
  }
  // Refusals below return through this helper, which pairs the entry line with a failure line and
  // then hands the error on unchanged.
  auto failed = [&](CommandError error) -> std::unexpected<CommandError> {
    if (logs(spdlog::level::warn)) {
      nlohmann::json line;
      line["code"] = error.code;
      line["message"] = error.message;
      line["ms"] = elapsed_ms(start);
      line["subject"] = error.subject ? nlohmann::json(*error.subject) : nlohmann::json(nullptr);
      log::warn(log_target, "plot_send ← failed {}", sorted_json(line));
    }
    return std::unexpected(std::move(error));
  };

  auto resolved = resolve_driver(app, job.driver_id, road.catalogue);
  if (!resolved) return failed(resolved.error());
  const plotter::Driver& driver = resolved->driver;

  // The gate is told the origin, not the job's own calibration flag, so a flag in the job cannot
  // open it. It comes before the simulation, so a gated driver is answered without compiling.
  if (auto reason = plotter::calibration_gate_reason(driver, origin == JobOrigin::Calibration)) {
    return failed(command_error_with_subject(code_calibration_only, driver.id, *reason));
  }

  auto report = plotter::simulate_plot_job(job, driver);
  // Two different failures: an error means the simulation could not be carried out, while a report
  // that did not pass means the stream did not read back as required.
  if (!report) return failed(plot_error_code(report.error()));
  if (!report->passed) return failed(plot_error_code(plotter::read_back_refusal(*report)));
  const std::string stream = report->job.bytes.value_or(std::string());
  const std::string& sha = report->job.sha256;

  if (expected_sha256) {
    // An exact text comparison, so an empty or upper-case digest is refused too. The subject
    // carries the digest of the job as compiled now.
    if (*expected_sha256 != sha) {
      return failed(command_error_with_subject(
          code_job_changed, sha,
          "the drawing changed after this job was measured. Close the Plot dialog, check the parts, and open it "
          "again — what would be cut is not what was checked."));
    }
  } else if (logs(spdlog::level::warn)) {
    log::warn(log_target, "plot_send: no previewed digest was supplied, so the previewed-job check did not run");
  }

  const TransportKind kind = device_kind(device);
  const plotter::Transport* declared = nullptr;
  std::vector<std::string_view> names;
  // The loop runs to the end even after a match, because the refusal lists all declared
  // connections. If a kind is declared twice, the first declaration is used.
  for (const auto& t : driver.transport) {
    names.push_back(plotter::display_name(t.kind));
    if (!declared && t.kind == kind) declared = &t;
  }
  if (!declared) {
    return failed(command_error_with_subject(
        code_transport_undeclared, driver.id,
        fmt::format("`{}` does not declare a {} connection, so this job has not been sent. The connections it does "
                    "declare are: {}.",
                    driver.label, plotter::display_name(kind), fmt::join(names, ", "))));
  }

  // Filled only for a serial device; its presence later selects the serial transport and adds the
  // line settings to the result.
  std::optional<transport::SerialSettings> line;
  if (kind == TransportKind::serial) {
    // The device's requested speed is held to the driver's declaration. For example, 115200 is
    // refused when the driver lists 9600 and 38400.
    auto settings = serial_line_settings(*declared, std::get<QueueDestination>(device).baud);
    if (!settings) {
      return failed(command_error_with_subject(
          code_transport_undeclared, driver.id,
          fmt::format("`{}`: {}, so this job has not been sent.", driver.label, settings.error())));
    }
    line = *settings;
  }

  const transport::ProgressContext progress{&app.events(), sha, static_cast<std::uint64_t>(stream.size())};
  // Placed after the refusals, so a refused job emits no progress, while a failed connection has
  // emitted this one zero.
  progress.report(0);
  transport::TransportResult sent;
  if (const auto* tcp = std::get_if<TcpDestination>(&device)) {
    transport::TcpSendOptions options;
    options.limits = road.limits;
    sent = transport::send_via_tcp(tcp->host, tcp->port, stream, progress, options);
  } else if (line) {
    transport::SerialSendOptions options;
    options.limits = road.limits;
    sent = transport::send_via_serial(std::get<QueueDestination>(device).queue, *line, stream, progress, options);
  } else {
    transport::PrintQueueOptions options;
    options.limits = road.limits;
    const std::string title = fmt::format("ZEFT {} {}", driver.id, sha.substr(0, 8));
    // The print queue call takes no progress context, so a queued job shows just the zero and the
    // full size.
    sent = transport::send_via_print_queue(std::get<QueueDestination>(device).queue, stream, title, options);
  }
  // Transport errors bring a code and a message but no subject, so the subject is null.
  if (!sent) return failed(command_error(sent.error().code, sent.error().message));
  // Closes the progress at the full size. A transport that has already reported its last chunk
  // makes this value appear twice.
  progress.report(stream.size());

  plotter::json::SendResult result;
  result.driver_id = driver.id;
  result.driver_revision = driver.revision;
  result.sha256 = sha;
  result.bytes_written = sent->bytes_written;
  result.delivery = sent->delivery;
  result.spool_job = sent->spool_job;
  // A serial send reads, for example, "serial (/dev/ttyUSB0) at 38400 8-N-1"; the other kinds keep
  // the plain device text.
  result.transport = line ? fmt::format("{} at {} {}", device_line, line->baud, transport::serial_line_text(*line))
                          : device_line;
  result.stats = report->job.stats;
  result.warnings = resolved->warnings;
  // The catalogue entry's warnings stay in front of the compiler's, the same order as in the
  // preview.
  result.warnings.insert(result.warnings.end(), report->job.warnings.begin(), report->job.warnings.end());
  result.calibration = job.calibration;
  result.elapsed_ms = elapsed_ms(start);

  if (logs(spdlog::level::info)) {
    nlohmann::json ok;
    ok["bytes"] = result.bytes_written;
    ok["delivery"] = result.delivery;
    ok["feed_in"] = number_or_null(result.stats.feed_in);
    ok["ms"] = result.elapsed_ms;
    ok["sha256"] = result.sha256;
    ok["spool_job"] = result.spool_job ? nlohmann::json(*result.spool_job) : nlohmann::json(nullptr);
    log::info(log_target, "plot_send ← ok {}", sorted_json(ok));
  }
  return result;
}

std::expected<plotter::json::SendResult, CommandError> plot_send(const AppHandle& app, const plotter::PlotJob& job,
                                                               const PlotDevice& device,
                                                               const std::optional<std::string>& expected_sha256) {
  // Checked here because the road itself accepts the flag, which a calibration job also carries
  // into its result.
  if (job.calibration) {
    return std::unexpected(command_error(
        code_not_calibration,
        "a job sent from the editor cannot claim to be the calibration square. The calibration cut is asked for by "
        "name and this application builds it itself."));
  }
  return plot_send_job(app, job, device, expected_sha256, JobOrigin::Editor);
}

}  // namespace zeft::plot
