#include "read/decimal_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace zeft::plotter {

std::optional<double> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t digits = 0;
  std::size_t points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Without an exponent only a long run of integer digits can overflow; a long
    // run of leading fraction zeros underflows.
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const bool big = whole.find_first_not_of('0') != std::string_view::npos;
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::string shortest_decimal(double value) {
  // fmt's default form is the shortest that reads back exactly; whole numbers
  // are written without a fraction.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e21) {
    return fmt::format("{:.0f}", value);
  }
  return fmt::format("{}", value);
}

}  // namespace zeft::plotter
