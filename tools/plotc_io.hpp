#pragma once
// What plotc's commands share: reading a file, printing a JSON reply, and the
// driver + job pair that `compile` and `simulate` both start from.

#include <expected>
#include <string>

#include "driver/parse_driver.hpp"
#include "job/plot_job.hpp"
#include "plot_json/job_json.hpp"

// The whole file in `out`; false when it cannot be read.
bool plotc_read_file(const std::string& path, std::string& out);

// Prints `value` as indented JSON and gives back `status`.
int plotc_print(const zeft::plotter::json::Ordered& value, int status);

struct PlotcDriverAndJob {
  zeft::plotter::ParsedDriver parsed;
  zeft::plotter::PlotJob job;
};

// Reads and parses the driver and the job; with `calibration_path` set, lays
// that calibration record over the driver first, as the program's catalogue
// does at every load. On failure the message or refusal has been printed and
// the error is the exit status (2 for I/O, 1 refused).
std::expected<PlotcDriverAndJob, int> plotc_load_driver_and_job(const std::string& driver_path,
                                                                const std::string& job_path,
                                                                const std::string& calibration_path = "");
