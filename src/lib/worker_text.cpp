/*
 * Turns a description of a worker's failure into the JSON a caller receives, in the wording that
 * the chosen form asks for. The plotter and send forms give a command error with one shared code,
 * while the nesting and plain forms give a bare JSON string.
 */
#include <fmt/format.h>

#include "lib/command_table.hpp"

namespace zeft {

Json worker_text(WorkerText form, std::string_view description) {
  switch (form) {
    case WorkerText::plot_module:
      return to_json(command_error("ZEFT_PLOT_UNKNOWN", fmt::format("the plotter module stopped unexpectedly ({})", description)));
    case WorkerText::plot_send:
      return to_json(command_error(
          "ZEFT_PLOT_UNKNOWN",
          fmt::format("the plotter module stopped unexpectedly ({}). Nothing about what reached the machine is known "
                      "— check the material before re-cutting.",
                      description)));
    case WorkerText::send_task:
      return to_json(command_error("ZEFT_PLOT_UNKNOWN", fmt::format("the send task failed: {}", description)));
    case WorkerText::plot_module_stopped:
      return to_json(command_error("ZEFT_PLOT_UNKNOWN", fmt::format("the plotter module stopped ({})", description)));
    case WorkerText::nesting:
      return Json(fmt::format("The nesting engine stopped unexpectedly ({})", description));
    // Leaves the switch for the return below, which passes the description on without any wording
    // around it.
    case WorkerText::description:
      break;
  }
  return Json(std::string(description));
}

}  // namespace zeft
