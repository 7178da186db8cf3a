#pragma once
// Every length that reaches the machine is a whole number of plotter units.
// Rounding is to the nearest integer with halves away from zero; a value that is
// not a number becomes 0 and values past the 64-bit range saturate, so no
// conversion can fail or wrap.

#include <cstdint>

#include "driver/driver.hpp"

namespace zeft::plotter {

std::int64_t round_plu(double value);

// The same, for a conversion that truncates instead of rounding (floor of a panel
// index and the like): not a number gives 0, out of range saturates.
std::int64_t saturate_to_i64(double value);

// Sums and differences of plotter coordinates that stop at the 64-bit limits.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

// inches x plu_per_inch, rounded.
std::int64_t inches_to_plu(double inches, std::uint32_t plu_per_inch);

// The machine axis along which the film moves.
inline int feed_axis_index(FeedAxis axis) { return axis == FeedAxis::x ? 0 : 1; }

}  // namespace zeft::plotter
