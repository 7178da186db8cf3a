/*
 * Loads the driver and job, runs the simulation and turns its report, or a refusal, into one JSON
 * reply and an exit status.
 */
#include "plotc_simulate.hpp"

#include "check/simulate_plot_job.hpp"
#include "plot_json/job_json.hpp"
#include "plotc_io.hpp"

using zeft::plotter::json::Ordered;

int plotc_simulate(const std::string& driver_path, const std::string& job_path, const std::string& calibration_path) {
  auto loaded = plotc_load_driver_and_job(driver_path, job_path, calibration_path);
  if (!loaded) return loaded.error();
  const auto& parsed = loaded->parsed;
  auto report = zeft::plotter::simulate_plot_job(loaded->job, parsed.driver);
  if (!report) return plotc_print(zeft::plotter::json::to_json(report.error()), 1);
  Ordered o;
  o["findings"] = Ordered::array();
  for (const auto& f : report->findings) o["findings"].push_back(f.message);
  o["job"] = zeft::plotter::json::preview_json(report->job, parsed.warnings);
  o["passed"] = report->passed;
  // A report that did not pass is still printed in full; it shares status 1 with a refusal, so
  // only the JSON tells them apart.
  return plotc_print(o, report->passed ? 0 : 1);
}
