#pragma once
// `compile_plot_job`: one job and one loaded driver to the exact byte stream of
// the driver's language, with its SHA-256, cut order, warnings and figures.

#include <expected>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "emit/compiled_job.hpp"
#include "job/plot_job.hpp"
#include "transform/range_refusals.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

std::expected<CompiledJob, PlotError> compile_plot_job(const PlotJob& job, const Driver& driver,
                                                       bool keep_bytes);

// The range checks over every point of every group: a refusal, or the bounds
// with the guaranteed-width, long lead-in and page-length warnings appended.
std::expected<PlotBounds, PlotError> check_ranges(const std::vector<ToolGroup>& groups,
                                                  const PlotJob& job, const Driver& driver,
                                                  std::vector<PlotWarning>& warnings);

}  // namespace zeft::plotter
