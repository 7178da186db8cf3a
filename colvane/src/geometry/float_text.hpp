#pragma once
// The one float text of every engine message: the shortest decimal form that
// reads back as the same 32-bit float, with at least one decimal ("1.0",
// "2.5", "1.0e+20"); "NaN", "inf" and "-inf" for the special values.
#include <span>
#include <string>

namespace colvane {

struct Point;

std::string float_text(float value);
// "Point(1.0, 2.5)"
std::string debug_text(const Point& p);
// "[Point(0.0, 0.0), Point(1.0, 1.0)]"
std::string debug_text(std::span<const Point> points);

}  // namespace colvane
