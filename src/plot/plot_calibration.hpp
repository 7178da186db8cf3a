#pragma once
// Getting a machine to cut: the calibration figure this program builds and
// sends itself (leaving a marker that proves it was sent), the shop's
// measurements of it laid over the driver and stored, and the small notched
// test figure cut with a machine's own settings.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "driver/calibration.hpp"
#include "driver/driver.hpp"
#include "job/blank.hpp"
#include "job/machine_job_settings.hpp"
#include "job/plot_device.hpp"
#include "job/plot_job.hpp"
#include "lib/app_handle.hpp"
#include "lib/command_error.hpp"
#include "plot_json/send_result.hpp"
#include "transport/transport_limits.hpp"

namespace zeft::plot {

// The 10 × 6 in figure with its 1 in notch, 10 in along the roll (the job's x,
// which the compiler maps to whichever machine axis feeds) for every driver.
plotter::PlotJob calibration_job(const plotter::Driver& driver, const plotter::Blank& blank);

// The 1 × 0.6 in figure with its 0.25 in notch, cut with the machine's
// condition, overcut and arcs.
plotter::PlotJob test_square_job(const plotter::Driver& driver, const plotter::Blank& blank,
                                 const plotter::MachineJobSettings& machine);

// Sends the calibration figure, then writes "{id}\n{revision}\n{sha256}\n" to
// the pending marker; a marker that cannot be written is logged, and the send
// still answers.
std::expected<plotter::json::SendResult, CommandError> plot_calibrate(
    const AppHandle& app, std::string_view driver_id, const plotter::Blank& blank, const plotter::PlotDevice& device,
    const transport::TransportLimits& limits = {});

// Sends the test figure through the calibration gate.
std::expected<plotter::json::SendResult, CommandError> plot_test_square(
    const AppHandle& app, std::string_view driver_id, const plotter::Blank& blank, const plotter::PlotDevice& device,
    const plotter::MachineJobSettings& machine, const transport::TransportLimits& limits = {});

// Checks the marker, applies the measurements, stores the record and removes
// the marker; answers the notes of applying.
std::expected<std::vector<std::string>, CommandError> plot_apply_calibration(const AppHandle& app,
                                                                             const plotter::CalibrationRecord& record);

}  // namespace zeft::plot
