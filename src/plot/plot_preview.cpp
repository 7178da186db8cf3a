/*
 * Resolves the job's driver, compiles the job against it and turns the result into the preview
 * reply, stopping at the first failure.
 */
#include "plot/plot_preview.hpp"

#include "emit/compile_plot_job.hpp"
#include "plot/driver_catalogue.hpp"
#include "plot/plot_codes.hpp"
#include "plot_json/job_json.hpp"

namespace zeft::plot {

std::expected<Json, CommandError> plot_preview(const AppHandle& app, const plotter::PlotJob& job) {
  auto resolved = resolve_driver(app, job.driver_id);
  if (!resolved) return std::unexpected(resolved.error());
  auto compiled = plotter::compile_plot_job(job, resolved->driver, /*keep_bytes=*/false);
  if (!compiled) return std::unexpected(plot_error_code(compiled.error()));
  // Emptied before the reply is built, so no cutting stream can travel in a preview.
  compiled->bytes.reset();
  return plotter::json::preview_json(*compiled, resolved->warnings);
}

}  // namespace zeft::plot
