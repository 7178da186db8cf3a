/*
 * Folds a report's findings, in their order, into one refusal error; with no findings the message
 * is empty.
 */
#include "check/read_back_report.hpp"

namespace zeft::plotter {

PlotError read_back_refusal(const ReadBackReport& report) {
  std::string message;
  for (const Finding& f : report.findings) {
    if (!message.empty()) message += "; ";
    message += f.message;
  }
  return plot_error_new(PlotErrorKind::SIMULATION_FAILED, std::move(message));
}

}  // namespace zeft::plotter
