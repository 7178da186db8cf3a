#pragma once
// Every failure code the plot commands answer, in one place. The compiler's
// and the driver reader's codes come from their failure kind ("ZEFT_PLOT_" and
// the kind's name); the codes below are the plot service's own and those the
// transports answer.
#include <string_view>

#include "driver/plot_error.hpp"
#include "lib/command_error.hpp"

namespace zeft::plot {

inline constexpr std::string_view log_target = "zeft_cutter_lib::plot";

inline constexpr std::string_view code_no_driver = "ZEFT_PLOT_NO_DRIVER";
inline constexpr std::string_view code_not_calibration = "ZEFT_PLOT_NOT_CALIBRATION";
inline constexpr std::string_view code_calibration_only = "ZEFT_PLOT_CALIBRATION_ONLY";
inline constexpr std::string_view code_job_changed = "ZEFT_PLOT_JOB_CHANGED";
inline constexpr std::string_view code_transport_undeclared = "ZEFT_PLOT_TRANSPORT_UNDECLARED";
inline constexpr std::string_view code_no_square_cut = "ZEFT_PLOT_NO_SQUARE_CUT";
inline constexpr std::string_view code_calibration_refused = "ZEFT_PLOT_CALIBRATION_REFUSED";
inline constexpr std::string_view code_unknown = "ZEFT_PLOT_UNKNOWN";
inline constexpr std::string_view code_driver_invalid = "ZEFT_PLOT_DRIVER_INVALID";
inline constexpr std::string_view code_simulation_failed = "ZEFT_PLOT_SIMULATION_FAILED";
// Answered by the transports.
inline constexpr std::string_view code_device_unreachable = "ZEFT_PLOT_DEVICE_UNREACHABLE";
inline constexpr std::string_view code_destination_not_a_machine = "ZEFT_PLOT_DESTINATION_NOT_A_MACHINE";
inline constexpr std::string_view code_timeout = "ZEFT_PLOT_TIMEOUT";
inline constexpr std::string_view code_write_failed = "ZEFT_PLOT_WRITE_FAILED";

// The code of the error's kind, its message and subject moved over unchanged.
CommandError plot_error_code(const plotter::PlotError& error);

}  // namespace zeft::plot
