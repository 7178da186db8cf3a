#pragma once
// The read-back check: no job reaches a plotter unless the exact bytes that would
// be sent have been read back and found to cut what the job asks for.

#include <expected>
#include <string_view>
#include <vector>

#include "check/read_back_report.hpp"
#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "job/plot_job.hpp"

namespace zeft::plotter {

// Compiles keeping the bytes, reads them back, rebuilds the expected cuts from the
// job and compares; then holds the stream to its rules. Refusals of the compiler,
// the reader and the transform are passed on unchanged; everything else found is
// a finding of the report.
std::expected<ReadBackReport, PlotError> simulate_plot_job(const PlotJob& job, const Driver& driver);

// The checking half on its own, over given stream bytes: read them back, transform
// the job for the reference, compare, apply the stream rules.
std::expected<std::vector<Finding>, PlotError> read_back_findings(const PlotJob& job, const Driver& driver,
                                                                  std::string_view bytes);

}  // namespace zeft::plotter
