#pragma once
// After the last cut: the closing lift and the driver's end-of-job steps; and
// what a stream opens with before its first statement.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/plot_error.hpp"
#include "emit/emitter.hpp"
#include "job/plot_job.hpp"
#include "transform/tool_group.hpp"

namespace zeft::plotter {

// The 35-byte switch that puts a two-language machine into the emulation.
std::string_view emulation_switch(Emulation emulation);

std::optional<PlotError> emit_end_of_job(Emitter& emitter, const PlotJob& job,
                                         const std::vector<ToolGroup>& groups,
                                         bool tool_selection, std::vector<PlotWarning>& warnings);

// What comes before the first statement: the emulation switch, then the DM/PL
// start. Every statement follows with the terminator and the line break.
std::string stream_opening(const Driver& driver);

}  // namespace zeft::plotter
