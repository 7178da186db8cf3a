#include "plotc_simulate.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "check/simulate_plot_job.hpp"
#include "driver/parse_driver.hpp"
#include "plot_json/job_json.hpp"

namespace {

using zeft::plotter::json::Ordered;

bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

int print(const Ordered& value, int status) {
  std::cout << value.dump(2) << "\n";
  return status;
}

}  // namespace

int plotc_simulate(const std::string& driver_path, const std::string& job_path) {
  std::string driver_text;
  std::string job_text;
  if (!read_text(driver_path, driver_text)) {
    std::cerr << "plotc: cannot read " << driver_path << "\n";
    return 2;
  }
  if (!read_text(job_path, job_text)) {
    std::cerr << "plotc: cannot read " << job_path << "\n";
    return 2;
  }
  auto parsed = zeft::plotter::parse_driver(driver_text);
  if (!parsed) return print(zeft::plotter::json::to_json(parsed.error()), 1);
  auto job = zeft::plotter::json::plot_job_from_text(job_text);
  if (!job) {
    Ordered o;
    o["job_refused"] = job.error();
    return print(o, 1);
  }
  auto report = zeft::plotter::simulate_plot_job(*job, parsed->driver);
  if (!report) return print(zeft::plotter::json::to_json(report.error()), 1);
  Ordered o;
  o["findings"] = Ordered::array();
  for (const auto& f : report->findings) o["findings"].push_back(f.message);
  o["job"] = zeft::plotter::json::preview_json(report->job, parsed->warnings);
  o["passed"] = report->passed;
  return print(o, report->passed ? 0 : 1);
}
