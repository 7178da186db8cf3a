/*
 * Turns closed curves into one string of M, L, C and Z commands. Coordinates are rounded to whole
 * hundredths before the first curve's rounded start is subtracted, so the subtraction adds no
 * rounding error of its own. All later curves share that one origin.
 */
#include "tracer/path_data.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zeft::trace {
namespace {

// Coordinates in whole hundredths, so the text and (x, y) agree to the digit.
std::int64_t hundredths(double v) { return std::llround(v * 100); }

void append_number(std::string& out, std::int64_t value) {
  // The sign is written on its own because -5 / 100 is 0 and would lose it; -5 must become -0.05.
  if (value < 0) out += '-';
  const std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
  out.append(digits, end);
  out += '.';
  // Both decimals are always written: 1205 gives 12, then 5 / 10 = 0, then 5, so 12.05.
  out += static_cast<char>('0' + magnitude % 100 / 10);
  out += static_cast<char>('0' + magnitude % 10);
}

}  // namespace

PathData write_path_data(const std::vector<Curve>& curves) {
  PathData out;
  if (curves.empty()) return out;
  const std::int64_t ox = hundredths(curves.front().start.x);
  const std::int64_t oy = hundredths(curves.front().start.y);
  auto point = [&](Point p) {
    append_number(out.d, hundredths(p.x) - ox);
    out.d += ' ';
    append_number(out.d, hundredths(p.y) - oy);
  };
  for (const Curve& curve : curves) {
    if (!out.d.empty()) out.d += ' ';
    out.d += 'M';
    point(curve.start);
    for (const Segment& s : curve.segments) {
      if (s.kind == Segment::Kind::cubic) {
        out.d += " C";
        point(s.c1);
        out.d += ' ';
        point(s.c2);
        out.d += ' ';
      } else {
        out.d += " L";
      }
      point(s.end);
    }
    out.d += " Z";
  }
  out.x = static_cast<double>(ox) / 100;
  out.y = static_cast<double>(oy) / 100;
  return out;
}

}  // namespace zeft::trace
