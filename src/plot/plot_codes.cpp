/*
 * Turns a plotter failure into the command error that the plot commands answer with.
 */
#include "plot/plot_codes.hpp"

namespace zeft::plot {

CommandError plot_error_code(const plotter::PlotError& error) {
  return CommandError{plotter::plot_error_code_text(error.kind), error.message, error.subject};
}

}  // namespace zeft::plot
