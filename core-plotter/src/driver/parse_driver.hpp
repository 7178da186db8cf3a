#pragma once
// `parse_driver`: the one way a driver description becomes a `Driver`. It reads
// the text and then holds the result to every rule a wrong value could turn into
// a wrong cut; the first broken rule refuses the whole description.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "driver/plot_error.hpp"

namespace zeft::plotter {

struct ParsedDriver {
  Driver driver;
  // At most one SEPARATOR collision, then at most one untested across direction.
  std::vector<PlotWarning> warnings;
};

std::expected<ParsedDriver, PlotError> parse_driver(std::string_view text);

// The validation alone, for a `Driver` already read.
std::expected<std::vector<PlotWarning>, PlotError> validate_driver(const Driver& driver);

// The id as written, or "<unnamed driver>" when it is blank.
std::string driver_subject(const Driver& driver);

// The placeholder rule for one template; a refusal text or nothing.
std::optional<std::string> check_command_templates(std::string_view name, std::string_view text);
// The DM/PL rules; a refusal text or nothing.
std::optional<std::string> check_dmpl_rules(const Driver& driver);
// Why a statement looks like G-code, or nothing.
std::optional<std::string> looks_like_gcode(std::string_view statement, std::string_view mnemonic);

}  // namespace zeft::plotter
