#pragma once
// Whether a driver still resting on unproven values takes only the calibration
// figure, and the warnings every compile carries about such a driver.

#include <optional>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"

namespace zeft::plotter {

// Absent when the driver takes any job. The calibration figure is never gated.
std::optional<std::string> calibration_gate_reason(const Driver& driver, bool calibration);

// Appends ZEFT_PLOT_UNVERIFIED_DRIVER and one ZEFT_PLOT_INFERRED_FIELD per
// unsettled critical key, in the fixed key order.
void status_warnings(const Driver& driver, std::vector<PlotWarning>& warnings);

}  // namespace zeft::plotter
