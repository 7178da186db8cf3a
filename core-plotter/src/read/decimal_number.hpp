#pragma once
// Numbers as plotter streams write them, read and written without the locale.

#include <optional>
#include <string>
#include <string_view>

namespace zeft::plotter {

// An optional sign, then digits with at most one decimal point and at least one
// digit ("1.", ".5", "-2"); anything else (a lone sign or point, "1.2.3") is nothing.
std::optional<double> parse_decimal(std::string_view text);

// The shortest decimal form that reads back as the same value, without a
// trailing ".0": 100, 0.5, -2.
std::string shortest_decimal(double value);

}  // namespace zeft::plotter
