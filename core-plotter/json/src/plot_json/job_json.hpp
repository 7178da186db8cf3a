#pragma once
// The plot job records and the calibration record as the plot commands receive
// them in JSON, and the compiler's answers as the commands reply them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/calibration.hpp"
#include "driver/plot_error.hpp"
#include "emit/compiled_job.hpp"
#include "job/machine_job_settings.hpp"
#include "job/plot_device.hpp"
#include "job/plot_job.hpp"
#include "plot_json/strict_json.hpp"

namespace zeft::plotter::json {

JsonRead<PlotJob> read_plot_job(const Json& value);
JsonRead<PlotSettings> read_plot_settings(const Json& value);
JsonRead<Contour> read_contour(const Json& value);
JsonRead<Blank> read_blank(const Json& value);
JsonRead<Extents> read_extents(const Json& value);
JsonRead<ToolAssign> read_tool_assign(const Json& value);
JsonRead<CalibrationRecord> read_calibration_record(const Json& value);
// Tagged by `kind` ("queue" or "tcp"), which may stand anywhere among the keys;
// the positional form is the tag followed by the variant's values.
JsonRead<PlotDevice> read_plot_device(const Json& value);
JsonRead<MachineJobSettings> read_machine_job_settings(const Json& value);

// Parse and read in one go.
JsonRead<PlotJob> plot_job_from_text(std::string_view text);
JsonRead<CalibrationRecord> calibration_record_from_text(std::string_view text);

using Ordered = nlohmann::ordered_json;

Ordered to_json(const PlotStats& stats);
Ordered to_json(const OrderEntry& entry);
Ordered to_json(const PlotWarning& warning);
// {"code": "ZEFT_PLOT_<KIND>", "message", "subject"}.
Ordered to_json(const PlotError& error);
Ordered to_json(const CalibrationRecord& record);
// {"kind": "queue", "queue", "label", "detail", "baud"} or {"kind": "tcp", "host", "port"}.
Ordered to_json(const PlotDevice& device);
// {"kind": "allowed"} or {"kind": "calibration-only", "reason": ...}.
Ordered send_gate_json(const std::optional<std::string>& gate_reason);
// The preview reply: text (the stream, or null), bytes_len, sha256, stats, order,
// warnings (the driver's own first), send_gate.
Ordered preview_json(const CompiledJob& job, const std::vector<PlotWarning>& driver_warnings);

}  // namespace zeft::plotter::json
