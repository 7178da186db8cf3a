#pragma once
// `plotc simulate DRIVER.toml JOB.json [--calibration RECORD.toml]`: the
// read-back check from the command line.

#include <string>

// Prints the read-back report as JSON ({"findings", "job", "passed"}), or the
// refusal of the driver, the job, the compiler or the reader. Exit status 0 when
// the report passed, 1 when it did not or something was refused, 2 for I/O.
int plotc_simulate(const std::string& driver_path, const std::string& job_path, const std::string& calibration_path = "");
