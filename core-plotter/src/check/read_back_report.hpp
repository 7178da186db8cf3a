#pragma once
// The result of the read-back check: every problem found, and the compiled job
// whose bytes were checked (the bytes the send path then sends).

#include <string>
#include <vector>

#include "driver/plot_error.hpp"
#include "emit/compiled_job.hpp"

namespace zeft::plotter {

struct Finding {
  std::string message;
  bool operator==(const Finding&) const = default;
};

struct ReadBackReport {
  std::vector<Finding> findings;
  CompiledJob job;
  bool passed = false;  // exactly when there is no finding
};

// How the send path refuses a report that did not pass: SIMULATION_FAILED, no
// subject, the findings' messages joined with "; ".
PlotError read_back_refusal(const ReadBackReport& report);

}  // namespace zeft::plotter
