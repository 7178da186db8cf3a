/*
 * Builds two notched figures as plot jobs, sends them, and stores the measurements taken from the
 * larger one. A successful calibration send leaves a marker file with the driver's id and
 * revision; applying measurements needs a matching marker and removes it once the record is saved.
 * Calibration works on the driver without its stored calibration, from the lookup through to the
 * send, while the test figure uses the driver as currently calibrated.
 */
#include "plot/plot_calibration.hpp"

#include <fmt/format.h>

#include "lib/log.hpp"
#include "lib/utf8.hpp"
#include "plot/driver_catalogue.hpp"
#include "plot/driver_files.hpp"
#include "plot/plot_codes.hpp"
#include "plot/plot_send.hpp"

namespace zeft::plot {
using plotter::Blank;
using plotter::Contour;
using plotter::Driver;
using plotter::PlotJob;

namespace {

constexpr const char* figure_colour = "#009846";

// Holds what both figures share; each caller then sets what differs, the calibration flag or the
// machine's own settings.
PlotJob figure_job(const Driver& driver, const Blank& blank, Contour contour, plotter::Extents witness) {
  PlotJob job;
  job.driver_id = driver.id;
  job.driver_revision = driver.revision;
  job.blank = blank;
  job.contours.push_back(std::move(contour));
  job.witness = witness;
  job.tolerance_in = 0;
  job.settings.copies = 1;
  job.settings.multi_cut = 1;
  job.settings.sort = plotter::PlotSort::database;
  job.settings.start_point = plotter::PlotStartPoint::current;
  return job;
}

// The driver as its own files describe it, without its earlier calibration:
// measurements are taken, and laid over, against the described values.
CatalogueOptions described(std::string_view id) { return CatalogueOptions{std::string(id)}; }

std::expected<ResolvedDriver, CommandError> lookup(const AppHandle& app, std::string_view id,
                                                   const CatalogueOptions& options) {
  auto resolved = resolve_driver(app, id, options);
  if (!resolved) return resolved;
  // Its id names the marker and the record: never one outside the install rule.
  if (!is_usable_driver_id(resolved->driver.id)) return std::unexpected(unusable_driver_id(resolved->driver.id));
  return resolved;
}

// Splits at LF and drops a CR only where an LF follows it. Text ending in LF gives a last empty
// entry, so "cal-x\r\n3\r\n" becomes "cal-x", "3" and "". Empty text gives one empty line, which
// is how a missing marker fails the size check in plot_apply_calibration.
std::vector<std::string> marker_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

}  // namespace

PlotJob calibration_job(const Driver& driver, const Blank& blank) {
  const double g = blank.at_y_in + 2;
  // With the blank at y 0, g is 2: the outline covers x 2 to 12 and y 2 to 8, and the 1 in corner
  // at (2, 2) is cut away. That missing corner makes the figure's orientation visible on the cut
  // piece.
  Contour c{"calibration-square", "calibration-square", figure_colour, true,
            {{3, g}, {12, g}, {12, g + 6}, {2, g + 6}, {2, g + 1}, {3, g + 1}}};
  PlotJob job = figure_job(driver, blank, std::move(c), plotter::Extents{10, 6});
  job.calibration = true;
  return job;
}

PlotJob test_square_job(const Driver& driver, const Blank& blank, const plotter::MachineJobSettings& machine) {
  const double e = blank.at_y_in + 2;
  // For a blank at y 1.5, e is 3.5, so the figure covers x 2 to 3 and y 3.5 to 4.1 with the notch
  // at (2, 3.5).
  Contour c{"test-square", "test-square", figure_colour, true,
            {{2.25, e}, {3, e}, {3, e + 0.6}, {2, e + 0.6}, {2, e + 0.25}, {2.25, e + 0.25}}};
  PlotJob job = figure_job(driver, blank, std::move(c), plotter::Extents{1, 0.6});
  job.settings.condition = machine.condition;
  job.settings.overcut_in = machine.overcut_in;
  job.settings.arcs = machine.arcs;
  return job;
}

std::expected<plotter::json::SendResult, CommandError> plot_calibrate(const AppHandle& app, std::string_view driver_id,
                                                                    const Blank& blank,
                                                                    const plotter::PlotDevice& device,
                                                                    const transport::TransportLimits& limits) {
  auto resolved = lookup(app, driver_id, described(driver_id));
  if (!resolved) return std::unexpected(resolved.error());
  const Driver& driver = resolved->driver;
  // The send resolves the driver again, so it needs the same options. Otherwise a second square
  // would be cut with the earlier calibration and measured against the wrong scale.
  SendRoad road{described(driver.id), limits};
  auto sent = plot_send_job(app, calibration_job(driver, blank), device, std::nullopt, JobOrigin::Calibration, road);
  if (!sent) return sent;

  auto dir = app.installed_driver_dir();
  // The figure has already been sent, so a marker problem must not turn the answer into a failure.
  // The cost is that plot_apply_calibration refuses until a matching marker exists.
  std::optional<std::string> trouble;
  if (!dir) {
    trouble = dir.error().message;
  } else {
    // plot_apply_calibration compares the first two lines; the hash is not checked there.
    const std::string text = fmt::format("{}\n{}\n{}\n", driver.id, driver.revision, sent->sha256);
    if (auto w = write_file_replacing(calibration_marker_path(*dir, driver.id), text); !w) {
      trouble = fmt::format("the calibration marker: {}", w.error());
    }
  }
  if (trouble) log::warn(log_target, "plot: the calibration marker was not written — {}", *trouble);
  return sent;
}

std::expected<plotter::json::SendResult, CommandError> plot_test_square(const AppHandle& app, std::string_view driver_id,
                                                                      const Blank& blank,
                                                                      const plotter::PlotDevice& device,
                                                                      const plotter::MachineJobSettings& machine,
                                                                      const transport::TransportLimits& limits) {
  // Resolved without the `described` options, so a stored calibration takes part in the cut.
  auto resolved = resolve_driver(app, driver_id);
  if (!resolved) return std::unexpected(resolved.error());
  SendRoad road;
  road.limits = limits;
  return plot_send_job(app, test_square_job(resolved->driver, blank, machine), device, std::nullopt, JobOrigin::Editor,
                       road);
}

std::expected<std::vector<std::string>, CommandError> plot_apply_calibration(const AppHandle& app,
                                                                             const plotter::CalibrationRecord& record) {
  auto resolved = lookup(app, record.driver_id, described(record.driver_id));
  if (!resolved) return std::unexpected(resolved.error());
  // A working copy: applying changes its status and scale, which the log line below reports. What
  // gets stored is the record, not this driver.
  Driver driver = resolved->driver;
  auto dir = app.installed_driver_dir();
  if (!dir) return std::unexpected(dir.error());

  const auto marker = calibration_marker_path(*dir, driver.id);
  const auto lines = marker_lines(read_file_text(marker).value_or(std::string()));
  // The revision is compared as text, so "03" does not match 3. A marker left from an older
  // revision fails here too, and the square has to be cut again.
  if (lines.size() < 2 || lines[0] != driver.id || lines[1] != std::to_string(driver.revision)) {
    return std::unexpected(command_error_with_subject(
        code_no_square_cut, driver.id,
        "cut the calibration square on this machine first. These measurements decide where its blade goes, so they "
        "are only taken for a square this application actually sent."));
  }

  // A record the next catalogue load would refuse is never stored.
  if (auto unknown = plotter::unknown_calibration_schema(record)) {
    return std::unexpected(command_error_with_subject(code_calibration_refused, driver.id, *unknown));
  }
  // Applied before saving, so measurements that give no usable result leave neither a file nor a
  // used-up marker.
  auto notes = plotter::apply_calibration(driver, record);
  if (!notes) return std::unexpected(command_error_with_subject(code_calibration_refused, driver.id, notes.error()));

  if (auto w = write_file_replacing(calibration_file_path(*dir, driver.id), plotter::write_calibration_toml(record));
      !w) {
    return std::unexpected(command_error(code_unknown, fmt::format("the calibration could not be saved: {}", w.error())));
  }
  // Removed last, so a failed save can be tried again with the same square. A failed removal is
  // ignored because the record is already stored.
  std::error_code ignored;
  std::filesystem::remove(marker, ignored);
  log::info(log_target, "plot: {} calibrated by this shop — {} now {}", driver.id, plotter::display_name(driver.status),
            driver.geometry.plu_per_inch);
  return *notes;
}

}  // namespace zeft::plot
