/*
 * Takes plotc's compile and simulate commands from file paths to a parsed driver and job. Each
 * failure is reported where it happens and its exit status travels back as the error value, so a
 * caller only has to return it. Unreadable files are named on standard error; refusals go to
 * standard output as JSON.
 */
#include "plotc_io.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "driver/calibration.hpp"

using zeft::plotter::json::Ordered;

// When the file cannot be opened, `out` keeps its old content.
bool plotc_read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

int plotc_print(const Ordered& value, int status) {
  std::cout << value.dump(2) << "\n";
  return status;
}

std::expected<PlotcDriverAndJob, int> plotc_load_driver_and_job(const std::string& driver_path,
                                                                const std::string& job_path,
                                                                const std::string& calibration_path) {
  std::string driver_text;
  std::string job_text;
  if (!plotc_read_file(driver_path, driver_text)) {
    std::cerr << "plotc: cannot read " << driver_path << "\n";
    return std::unexpected(2);
  }
  // Both files are read before either is parsed, so an unreadable job gives 2 even if the driver
  // would be refused.
  if (!plotc_read_file(job_path, job_text)) {
    std::cerr << "plotc: cannot read " << job_path << "\n";
    return std::unexpected(2);
  }
  auto parsed = zeft::plotter::parse_driver(driver_text);
  if (!parsed) return std::unexpected(plotc_print(zeft::plotter::json::to_json(parsed.error()), 1));
  if (!calibration_path.empty()) {
    std::string record_text;
    if (!plotc_read_file(calibration_path, record_text)) {
      std::cerr << "plotc: cannot read " << calibration_path << "\n";
      return std::unexpected(2);
    }
    auto record = zeft::plotter::read_calibration_toml(record_text);
    // An error from reading the record is wrapped in the type apply_calibration returns, so the
    // one branch below refuses both failures.
    auto applied = record ? zeft::plotter::apply_calibration(parsed->driver, *record)
                          : std::expected<std::vector<std::string>, std::string>(std::unexpected(record.error()));
    if (!applied) {
      Ordered o;
      o["calibration_refused"] = applied.error();
      return std::unexpected(plotc_print(o, 1));
    }
  }
  auto job = zeft::plotter::json::plot_job_from_text(job_text);
  if (!job) {
    Ordered o;
    o["job_refused"] = job.error();
    return std::unexpected(plotc_print(o, 1));
  }
  return PlotcDriverAndJob{std::move(*parsed), std::move(*job)};
}
