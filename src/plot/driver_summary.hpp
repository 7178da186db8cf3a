#pragma once
// One catalogue entry as the UI lists it (`DriverSummary`), and the serial-line
// rule that turns a driver's serial transport into line settings.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"
#include "lib/command_error.hpp"
#include "lib/json.hpp"
#include "transport/serial/serial_settings.hpp"

namespace zeft::plot {

// Where a catalogue entry came from.
enum class DriverSource {
  bundled,  // shipped with the program
  zeft,     // installed from the maker's catalogue (source marker "zeft")
  shop,     // installed from a file on this computer
};

std::string_view word(DriverSource source);  // "bundled", "zeft", "shop"

// The summary of a loaded driver; `demoted` is the catalogue's demotion sentence.
Json driver_summary(const plotter::Driver& driver, DriverSource source, const std::vector<plotter::PlotWarning>& warnings,
                    const std::optional<std::string>& demoted);

// The summary of an entry that did not load: its id and label, its problem, and
// every other value empty.
Json failed_driver_summary(std::string_view id, std::string_view label, DriverSource source, const CommandError& problem);

// "top", "bottom" or "centre" from the origin corner, across direction and flip.
std::string_view across_datum(const plotter::Driver& driver);

// The line settings of a serial transport for the given speed (none: its first
// listed speed), or the reason there are none.
std::expected<transport::SerialSettings, std::string> serial_line_settings(const plotter::Transport& transport,
                                                                          std::optional<std::uint32_t> speed);

}  // namespace zeft::plot
