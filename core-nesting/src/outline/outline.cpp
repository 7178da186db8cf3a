/*
 * Turns raw point lists into outlines the nesting engine can take, and measures them at given
 * angles. Cleaning comes first: the area, shape and fit functions expect points that have been
 * through clean_outline, while part_items cleans the holes itself by way of first_usable_contour.
 * across_extent and rotate_translate use the same formula for the turned y, so a fit check and a
 * turned box measure the same height. Nothing is kept between calls.
 */
#include "outline/outline.hpp"

#include <algorithm>
#include <cmath>

namespace zeft::nesting {

namespace {

// Compares x and y separately, so the tolerance is a square and not a circle; a difference of
// exactly tol counts as distinct.
bool near(Point2 a, Point2 b, float tol) { return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol; }

// The extent across the roll at t degrees: max - min of x sin t + y cos t.
float across_extent(const Outline& points, float degrees) {
  const float a = degrees * deg_to_rad;
  const float s = std::sin(a);
  const float c = std::cos(a);
  // Opposite infinities let the first point set both ends. With no points the result would be
  // -infinity, which passes for any roll, so callers hand in cleaned outlines.
  float lo = INFINITY;
  float hi = -INFINITY;
  for (const Point2& p : points) {
    const float xs = p.x * s;
    const float yc = p.y * c;
    const float v = xs + yc;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return hi - lo;
}

}  // namespace

std::expected<Outline, std::string> clean_outline(const Outline& points) {
  float m = 0.0f;
  for (const Point2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      return std::unexpected(std::string("the outline contains a point that is not a number"));
    }
    m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
  }
  // The tolerance grows with the coordinates because float spacing does. At m = 200 it is 1600 x
  // 2^-23, about 0.00019; below roughly 105 in the floor of 0.0001 takes over. The largest
  // coordinate has to be known first, hence the separate pass.
  const float scaled = 8.0f * m;
  const float tol = std::max(scaled * 1.1920929e-7f, 0.0001f);

  Outline kept;
  kept.reserve(points.size());
  for (const Point2& p : points) {
    // Each point is compared with the last one kept, not with its input neighbour, so slow drift
    // is not swallowed. With tol 0.0001, x values 0, 0.00006 and 0.00012 keep the first and the
    // third.
    if (kept.empty() || !near(p, kept.back(), tol)) kept.push_back(p);
  }
  while (kept.size() >= 2 && near(kept.back(), kept.front(), tol)) kept.pop_back();
  if (kept.size() < 3) return std::unexpected(std::string("an outline needs at least three distinct points"));
  return kept;
}

float shoelace_area(const Outline& points) {
  const std::size_t n = points.size();
  float sum = 0.0f;
  // The modulo joins the last point back to the first. An empty outline never enters the loop, so
  // it gives 0 and no division by zero. Counterclockwise outlines come out positive and clockwise
  // ones negative, so callers compare the absolute value.
  for (std::size_t i = 1; i <= n; ++i) {
    const Point2 a = points[i - 1];
    const Point2 b = points[i % n];
    const float l = a.x * b.y;
    const float r = b.x * a.y;
    sum += l - r;
  }
  return sum * 0.5f;
}

std::optional<Outline> first_usable_contour(const std::vector<Outline>& contours, std::size_t& position) {
  while (position < contours.size()) {
    auto cleaned = clean_outline(contours[position]);
    // Moves on before the contour is judged, so rejected ones are not looked at again and the loop
    // in part_items comes to an end.
    ++position;
    if (cleaned && std::fabs(shoelace_area(*cleaned)) >= min_part_area) return std::move(*cleaned);
  }
  return std::nullopt;
}

std::vector<colvane::Point> engine_points(const Outline& outline) {
  std::vector<colvane::Point> out;
  out.reserve(outline.size());
  for (const Point2& p : outline) out.push_back(colvane::Point{p.x, p.y});
  return out;
}

colvane::ExternalShape part_items(const Outline& cleaned_outline, const std::vector<Outline>& holes) {
  std::vector<std::vector<colvane::Point>> usable;
  std::size_t position = 0;
  while (auto hole = first_usable_contour(holes, position)) usable.push_back(engine_points(*hole));
  if (usable.empty()) return colvane::ExternalShape{colvane::ExtSimple{engine_points(cleaned_outline)}};
  return colvane::ExternalShape{colvane::ExtWithHoles{engine_points(cleaned_outline), std::move(usable)}};
}

Outline rotate_translate(const Outline& points, float degrees, float tx, float ty) {
  const float a = degrees * deg_to_rad;
  const float c = std::cos(a);
  const float s = std::sin(a);
  Outline out;
  out.reserve(points.size());
  for (const Point2& p : points) {
    const float xc = p.x * c;
    const float ys = p.y * s;
    const float xs = p.x * s;
    const float yc = p.y * c;
    out.push_back(Point2{(xc - ys) + tx, (xs + yc) + ty});
  }
  return out;
}

RotatedBox rotated_bbox(const Outline& points, float degrees) {
  // The box is measured after turning about the origin, so its corner can be negative: a 20 x 30
  // rectangle at 90 degrees starts at x = -30. Callers subtract x0 and y0 to bring the part to a
  // chosen spot.
  const Outline turned = rotate_translate(points, degrees, 0.0f, 0.0f);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Point2& p : turned) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return RotatedBox{x0, y0, x1 - x0, y1 - y0};
}

std::vector<float> rotation_set(RotationMode mode) {
  switch (mode) {
    case RotationMode::none:
      return {0.0f};
    case RotationMode::quarter:
      return {0.0f, 90.0f, 180.0f, 270.0f};
    case RotationMode::free:
      break;
  }
  std::vector<float> angles;
  for (int k = 0; k < 24; ++k) angles.push_back(static_cast<float>(k * 15));
  return angles;
}

bool fits_across_roll(const Outline& cleaned_outline, RotationMode mode, float roll_width) {
  std::vector<float> angles;
  switch (mode) {
    case RotationMode::none:
      angles = {0.0f};
      break;
    case RotationMode::quarter:
      // Half a turn leaves the extent unchanged, so 180 and 270 would only repeat 0 and 90. The
      // free mode stops before 180 for the same reason.
      angles = {0.0f, 90.0f};
      break;
    case RotationMode::free:
      for (int t = 0; t < 180; ++t) angles.push_back(static_cast<float>(t));
      break;
  }
  for (float t : angles) {
    // An exact fit counts, and a roll width that is not a number fails at every angle.
    if (roll_width >= across_extent(cleaned_outline, t)) return true;
  }
  return false;
}

}  // namespace zeft::nesting
