// plotc: a developer tool over the plot job compiler.
//
//   plotc check DRIVER.toml
//       reads and validates a driver description: a summary as JSON, or the
//       refusal ({"code", "message", "subject"}) with exit status 1.
//   plotc compile DRIVER.toml JOB.json [--bytes FILE]
//       compiles a plot job (the JSON form the plot commands receive) and prints
//       the preview reply as JSON; --bytes also writes the stream to FILE.
//   plotc simulate DRIVER.toml JOB.json
//       runs the read-back check and prints its report as JSON.
//
// Exit status: 0 success, 1 refused (driver, job or compile), 2 usage or I/O.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driver/parse_driver.hpp"
#include "emit/calibration_gate.hpp"
#include "emit/compile_plot_job.hpp"
#include "plot_json/job_json.hpp"
#include "plotc_io.hpp"
#include "plotc_simulate.hpp"

namespace {

using zeft::plotter::json::Ordered;

int usage() {
  std::cerr << "usage: plotc check DRIVER.toml\n"
               "       plotc compile DRIVER.toml JOB.json [--bytes FILE] [--calibration RECORD.toml]\n"
               "       plotc simulate DRIVER.toml JOB.json [--calibration RECORD.toml]\n"
               "  --calibration: lay a shop's calibration record over the driver first, as the program does\n";
  return 2;
}

int check(const std::string& driver_path) {
  std::string text;
  if (!plotc_read_file(driver_path, text)) {
    std::cerr << "plotc: cannot read " << driver_path << "\n";
    return 2;
  }
  auto parsed = zeft::plotter::parse_driver(text);
  if (!parsed) return plotc_print(zeft::plotter::json::to_json(parsed.error()), 1);
  const auto& d = parsed->driver;
  Ordered o;
  o["id"] = d.id;
  o["revision"] = d.revision;
  o["label"] = d.label;
  o["vendor"] = d.vendor;
  o["model"] = d.model;
  o["status"] = std::string(zeft::plotter::word(d.status));
  o["dialect"] = std::string(zeft::plotter::word(d.language.dialect));
  o["plu_per_inch"] = d.geometry.plu_per_inch;
  o["warnings"] = Ordered::array();
  for (const auto& w : parsed->warnings) o["warnings"].push_back(zeft::plotter::json::to_json(w));
  o["send_gate"] =
      zeft::plotter::json::send_gate_json(zeft::plotter::calibration_gate_reason(d, false));
  return plotc_print(o, 0);
}

int compile(const std::string& driver_path, const std::string& job_path,
            const std::string& bytes_path, const std::string& calibration_path) {
  auto loaded = plotc_load_driver_and_job(driver_path, job_path, calibration_path);
  if (!loaded) return loaded.error();
  const auto& parsed = loaded->parsed;
  const bool keep = !bytes_path.empty();
  auto compiled = zeft::plotter::compile_plot_job(loaded->job, parsed.driver, keep);
  if (!compiled) return plotc_print(zeft::plotter::json::to_json(compiled.error()), 1);
  if (keep) {
    std::ofstream out(bytes_path, std::ios::binary | std::ios::trunc);
    out.write(compiled->bytes->data(), static_cast<std::streamsize>(compiled->bytes->size()));
    if (!out) {
      std::cerr << "plotc: cannot write " << bytes_path << "\n";
      return 2;
    }
  }
  return plotc_print(zeft::plotter::json::preview_json(*compiled, parsed.warnings), 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "check") return check(args[1]);
  if (args.size() < 3 || (args[0] != "compile" && args[0] != "simulate")) return usage();
  // compile and simulate: DRIVER JOB, then options each with one value.
  std::string bytes_path;
  std::string calibration_path;
  for (std::size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage();
    if (args[i] == "--bytes" && args[0] == "compile" && bytes_path.empty()) {
      bytes_path = args[i + 1];
    } else if (args[i] == "--calibration" && calibration_path.empty()) {
      calibration_path = args[i + 1];
    } else {
      return usage();
    }
  }
  if (args[0] == "compile") return compile(args[1], args[2], bytes_path, calibration_path);
  return plotc_simulate(args[1], args[2], calibration_path);
}
