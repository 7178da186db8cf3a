/*
 * Compiles a job, reads the resulting bytes back and lists where they differ from what the job
 * asks for. The checking half takes any bytes, so it also works on a stream that was not compiled
 * here. Findings gather in one list, contour comparison first and stream rules after it, and an
 * empty list is what passing means.
 */
#include "check/simulate_plot_job.hpp"

#include "check/contour_matching.hpp"
#include "check/reference_contours.hpp"
#include "check/stream_rules.hpp"
#include "emit/compile_plot_job.hpp"
#include "read/read_stream.hpp"
#include "transform/transform_job.hpp"

namespace zeft::plotter {

std::expected<std::vector<Finding>, PlotError> read_back_findings(const PlotJob& job, const Driver& driver,
                                                                  std::string_view bytes) {
  auto read_back = read_stream(bytes, driver);
  if (!read_back) return std::unexpected(std::move(read_back.error()));

  // Transformed afresh from the job, so the reference takes nothing from the compiled result.
  auto reference = transform_job(job, driver);
  if (!reference) return std::unexpected(std::move(reference.error()));

  std::vector<Finding> findings;
  const auto refs = reference_contours(reference->pieces, job, driver);
  match_contours(refs, *read_back, read_back_tolerance(job.tolerance_in, driver.geometry.plu_per_inch),
                 driver.geometry.plu_per_inch, findings);
  check_stream_rules(job, driver, *read_back, findings);
  return findings;
}

std::expected<ReadBackReport, PlotError> simulate_plot_job(const PlotJob& job, const Driver& driver) {
  auto compiled = compile_plot_job(job, driver, true);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  // The bytes-keeping compilation always carries its stream.
  auto findings = read_back_findings(job, driver, compiled->bytes ? *compiled->bytes : std::string_view());
  if (!findings) return std::unexpected(std::move(findings.error()));

  ReadBackReport report;
  report.findings = std::move(*findings);
  // Read from the report, because the local list has been moved from.
  report.passed = report.findings.empty();
  report.job = std::move(*compiled);
  return report;
}

}  // namespace zeft::plotter
