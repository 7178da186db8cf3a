#pragma once
// Reading a compiled stream back into pen movements, the way the machine would.

#include <expected>
#include <string_view>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "read/read_back.hpp"

namespace zeft::plotter {

// Removes the driver's emulation switch when the stream starts with it, cuts the
// rest into tokens of the driver's dialect and traces the pen. A stream that does
// not tokenize is refused with SIMULATION_FAILED and the character position.
std::expected<ReadBack, PlotError> read_stream(std::string_view text, const Driver& driver);

}  // namespace zeft::plotter
