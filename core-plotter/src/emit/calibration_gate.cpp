/*
 * Turns a driver's status and the confidence recorded for its critical keys into a reason to hold
 * back production jobs and into warnings. Both public functions walk `critical_confidence_paths()`
 * and look each key up through `level_of`, but they apply different limits to that list. The gate
 * answers with a single reason, while the warnings add up in the caller's vector. Neither function
 * stops a compile by itself.
 */
#include "emit/calibration_gate.hpp"

#include <fmt/format.h>

namespace zeft::plotter {

namespace {

// A key without a confidence entry gives an empty result, which both callers pass over: it neither
// gates the driver nor causes a warning.
std::optional<ConfidenceLevel> level_of(const Driver& driver, const std::string& key) {
  auto it = driver.confidence.find(key);
  if (it == driver.confidence.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<std::string> calibration_gate_reason(const Driver& driver, bool calibration) {
  if (calibration) return std::nullopt;
  const auto& keys = critical_confidence_paths();
  // The order of the key list matters here: a `standard` driver is held to its first four keys,
  // any other status to the whole list.
  const std::size_t gated = driver.status == DriverStatus::standard ? 4 : keys.size();
  std::string unsettled;
  for (std::size_t i = 0; i < gated; ++i) {
    auto level = level_of(driver, keys[i]);
    if (level && is_unsettled(*level)) {
      if (!unsettled.empty()) unsettled += ", ";
      unsettled += keys[i];
    }
  }
  // Unsettled keys are reported ahead of the status, so an untested driver with such keys gets the
  // message that names them.
  if (!unsettled.empty()) {
    return fmt::format(
        "`{}` still infers {} rather than reading it from a vendor. Run the calibration square "
        "first — it settles exactly those.",
        driver.id, unsettled);
  }
  if (driver.status == DriverStatus::untested || driver.status == DriverStatus::experimental) {
    return fmt::format(
        "`{}` is `{}` — nobody has run it against the machine. The calibration square may be "
        "sent; a production job may not, until its measurements are entered.",
        driver.id, display_name(driver.status));
  }
  return std::nullopt;
}

void status_warnings(const Driver& driver, std::vector<PlotWarning>& warnings) {
  if (driver.status == DriverStatus::untested || driver.status == DriverStatus::experimental) {
    push_plot_warning(
        warnings,
        PlotWarning{PlotWarningCode::UNVERIFIED_DRIVER,
                    fmt::format("`{}` has never been run against the machine it describes. It was "
                                "written from published documentation and nothing more.",
                                driver.id),
                    driver.id});
  }
  // This walks the whole list even for a `standard` driver, so a key past the fourth can raise a
  // warning without gating the job.
  for (const std::string& key : critical_confidence_paths()) {
    auto level = level_of(driver, key);
    // An empty optional equals neither enumerator, so a key with no entry falls through both
    // branches.
    if (level == ConfidenceLevel::inferred) {
      push_plot_warning(
          warnings,
          PlotWarning{PlotWarningCode::INFERRED_FIELD,
                      fmt::format("`{}` in this driver is an inference, not a vendor statement. A "
                                  "wrong value here mirrors or rescales every job, and the "
                                  "simulator cannot catch it — it reads the stream back through "
                                  "the same field the emitter wrote it with.",
                                  key),
                      key});
    } else if (level == ConfidenceLevel::unknown) {
      push_plot_warning(warnings,
                        PlotWarning{PlotWarningCode::INFERRED_FIELD,
                                    fmt::format("`{}` in this driver is not known at all.", key),
                                    key});
    }
  }
}

}  // namespace zeft::plotter
