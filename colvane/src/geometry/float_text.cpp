/*
 * Turns floats and points into message text; both debug_text forms go through float_text, so a
 * coordinate reads the same alone or in a list.
 */
#include "geometry/float_text.hpp"

#include <cmath>

#include <fmt/format.h>

#include "geometry/primitives.hpp"

namespace colvane {

std::string float_text(float value) {
  // Must come first: the steps below would append ".0" to a "nan" or "inf".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::string text = fmt::format("{}", value);  // shortest round-trip form
  if (text.find('.') != std::string::npos) return text;
  // 5e-08 has no point, so ".0" goes before the exponent: 5.0e-08.
  const auto e = text.find('e');
  if (e == std::string::npos) return text + ".0";
  text.insert(e, ".0");
  return text;
}

std::string debug_text(const Point& p) {
  return fmt::format("Point({}, {})", float_text(p.x), float_text(p.y));
}

std::string debug_text(std::span<const Point> points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_text(points[i]);
  }
  out += "]";
  return out;
}

}  // namespace colvane
