#pragma once
// The bodies of the plot commands in the command table.
#include "lib/command.hpp"

namespace zeft::plot {

// [DriverSummary, ...] in catalogue order; never rejects.
Outcome plot_drivers_command(const Call& call);
// `toml` text, `trusted` boolean: the installed driver's DriverSummary, or a CommandError.
Outcome plot_install_driver_command(const Call& call);
// `job` PlotJob: PlotPreview, or a CommandError.
Outcome plot_preview_command(const Call& call);
// `job` PlotJob, `device` PlotDevice, `expectSha256` optional text: SendResult, or a CommandError.
Outcome plot_send_command(const Call& call);
// `driverId`, `blank`, `device`: the SendResult of the calibration figure, or a CommandError.
Outcome plot_calibrate_command(const Call& call);
// `driverId`, `blank`, `device`, `machine` (optional): the SendResult of the test figure, or a CommandError.
Outcome plot_test_square_command(const Call& call);
// `record` CalibrationRecord: the notes of applying it (texts), or a CommandError.
Outcome plot_apply_calibration_command(const Call& call);

}  // namespace zeft::plot
