/*
 * Turns double lengths into 64-bit plotter units: inches_to_plu scales, round_plu rounds, and
 * saturate_to_i64 settles range and NaN before the cast, while the saturating sum and difference
 * work on whole units alone.
 */
#include "transform/plu_rounding.hpp"

#include <cmath>
#include <limits>

namespace zeft::plotter {

std::int64_t saturate_to_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; everything at or above it is out of range.
  constexpr double two63 = 9223372036854775808.0;
  if (value >= two63) return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself fits the type, so it goes on to the cast.
  if (value < -two63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t round_plu(double value) {
  // std::round rounds halves away from zero.
  return saturate_to_i64(std::round(value));
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    // A sum overflows when both operands have the same sign, so b's sign tells which limit was
    // crossed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

std::int64_t inches_to_plu(double inches, std::uint32_t plu_per_inch) {
  return round_plu(inches * static_cast<double>(plu_per_inch));
}

}  // namespace zeft::plotter
