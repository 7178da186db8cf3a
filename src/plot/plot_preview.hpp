#pragma once
// Previewing a job: its driver from the catalogue, compiled without sending.
#include <expected>

#include "job/plot_job.hpp"
#include "lib/app_handle.hpp"
#include "lib/command_error.hpp"
#include "lib/json.hpp"

namespace zeft::plot {

// The `PlotPreview` reply: `text` null, the compiler's length, digest, figures,
// order and send gate, and the catalogue entry's warnings before the compiler's.
// No gate is applied, nothing is logged and no progress is emitted.
std::expected<Json, CommandError> plot_preview(const AppHandle& app, const plotter::PlotJob& job);

}  // namespace zeft::plot
