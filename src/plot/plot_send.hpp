#pragma once
// The one send road that every cut goes down: look the driver up, hold it to
// the calibration gate, compile and read the stream back, compare the digest
// the operator saw, check the connection kind, send, and report.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "job/plot_device.hpp"
#include "job/plot_job.hpp"
#include "lib/app_handle.hpp"
#include "lib/command_error.hpp"
#include "plot/driver_catalogue.hpp"
#include "plot_json/send_result.hpp"
#include "transport/transport_limits.hpp"

namespace zeft::plot {

// Who built the job that goes down the road.
enum class JobOrigin {
  Editor,       // every job from plot_send, and the test figure
  Calibration,  // the calibration figure this program builds itself
};

std::string_view origin_name(JobOrigin origin);  // "Editor", "Calibration"

// The device text: "tcp_raw ({host}:{port})", "serial ({path})" or
// "usb_print (CUPS/spooler queue `{queue}`)".
std::string device_text(const plotter::PlotDevice& device);

// The connection kind a device asks for: tcp -> tcp_raw, a queue named
// "com:..." -> serial, any other queue -> usb_print.
plotter::TransportKind device_kind(const plotter::PlotDevice& device);

struct SendRoad {
  CatalogueOptions catalogue;         // how the driver is looked up
  transport::TransportLimits limits;  // the transports' time limits
};

// The steps in their fixed order; the first failure ends the road and is
// logged (after the entry line) at Warn.
std::expected<plotter::json::SendResult, CommandError> plot_send_job(const AppHandle& app, const plotter::PlotJob& job,
                                                                   const plotter::PlotDevice& device,
                                                                   const std::optional<std::string>& expected_sha256,
                                                                   JobOrigin origin, const SendRoad& road = {});

// plot_send: refuses a job claiming to be the calibration figure before the
// road (nothing logged), else the road with origin Editor.
std::expected<plotter::json::SendResult, CommandError> plot_send(const AppHandle& app, const plotter::PlotJob& job,
                                                               const plotter::PlotDevice& device,
                                                               const std::optional<std::string>& expected_sha256);

}  // namespace zeft::plot
