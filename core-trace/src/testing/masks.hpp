#pragma once
// Small masks for the tracer's tests, and a reader of the path data it writes.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tracer/curves.hpp"
#include "tracer/trace_image.hpp"
#include "tracer/trace_mask.hpp"

namespace zeft::trace::testing {

using Shape = std::function<bool(int x, int y)>;

// The run lengths of a width × height mask whose part pixels are those of `shape`.
inline TraceMask mask_of(int width, int height, const Shape& shape) {
  TraceMask mask{{}, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
  bool value = false;
  std::uint32_t run = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (shape(x, y) != value) {
        mask.runs.push_back(run);
        value = !value;
        run = 0;
      }
      ++run;
    }
  }
  mask.runs.push_back(run);
  return mask;
}

// A mask drawn in text, one row per string, '#' for part pixels.
inline TraceMask drawn(const std::vector<std::string>& rows) {
  const int w = rows.empty() ? 0 : static_cast<int>(rows.front().size());
  return mask_of(w, static_cast<int>(rows.size()), [&](int x, int y) { return rows[y][x] == '#'; });
}

inline Shape rectangle(int x0, int y0, int w, int h) {
  return [=](int x, int y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; };
}

// Pixels whose centre lies within `radius` of (cx, cy).
inline Shape disc(double cx, double cy, double radius) {
  return [=](int x, int y) {
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= radius * radius;
  };
}

inline Shape minus(Shape a, Shape b) {
  return [=](int x, int y) { return a(x, y) && !b(x, y); };
}
inline Shape plus(Shape a, Shape b) {
  return [=](int x, int y) { return a(x, y) || b(x, y); };
}

// One drawing command of the path data, in mask pixels (the entry's x and y added).
struct Command {
  char letter = 0;
  std::vector<Point> points;  // 1 for M and L, 3 for C, 0 for Z
};

// The commands of each path of an entry. Assumes the written grammar.
inline std::vector<std::vector<Command>> read_paths(const TracedContour& entry) {
  std::vector<std::vector<Command>> paths;
  std::istringstream in(entry.d);
  std::string token;
  auto number = [&](const std::string& text) { return std::stod(text); };
  while (in >> token) {
    const char letter = token[0];
    if (letter == 'M') paths.emplace_back();
    Command command{letter, {}};
    const int count = letter == 'C' ? 3 : letter == 'Z' ? 0 : 1;
    std::string first = token.substr(1);
    for (int i = 0; i < count; ++i) {
      std::string xs = i == 0 ? first : "";
      if (xs.empty()) in >> xs;
      std::string ys;
      in >> ys;
      command.points.push_back({number(xs) + entry.x, number(ys) + entry.y});
    }
    paths.back().push_back(command);
  }
  return paths;
}

// Points along every path of an entry: each line and curve sampled at `per_piece` steps.
inline std::vector<Point> sample(const std::vector<Command>& path, int per_piece = 32) {
  std::vector<Point> out;
  Point at{};
  for (const Command& c : path) {
    if (c.letter == 'M') {
      at = c.points[0];
      out.push_back(at);
    } else if (c.letter == 'L' || c.letter == 'C') {
      for (int i = 1; i <= per_piece; ++i) {
        const double t = static_cast<double>(i) / per_piece, v = 1 - t;
        Point p;
        if (c.letter == 'L') {
          p = {at.x + (c.points[0].x - at.x) * t, at.y + (c.points[0].y - at.y) * t};
        } else {
          p = {v * v * v * at.x + 3 * t * v * v * c.points[0].x + 3 * t * t * v * c.points[1].x + t * t * t * c.points[2].x,
               v * v * v * at.y + 3 * t * v * v * c.points[0].y + 3 * t * t * v * c.points[1].y + t * t * t * c.points[2].y};
        }
        out.push_back(p);
      }
      at = c.points.back();
    }
  }
  return out;
}

}  // namespace zeft::trace::testing
