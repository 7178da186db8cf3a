#pragma once
// Outline tools shared by the nesting run, hole filling and placement: all in
// single precision, on outlines in inches, angles in degrees.
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "io/ext_repr.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

// The smallest |area| (square inch) of a contour that is a part and not a
// line or a sliver.
inline constexpr float min_part_area = 0.001f;
// Degrees to radians as the services turn outlines (pi / 180 in single precision).
inline constexpr float deg_to_rad = 0.017453292f;
// Radians to degrees as the services write rotations.
inline constexpr float rad_to_deg = 57.29578f;

// Drops non-distinct points (within tol = max(8 m 2^-23, 0.0001), m the
// largest absolute coordinate) and closing repeats of the first point.
// Failures: "the outline contains a point that is not a number" (checked
// first), "an outline needs at least three distinct points".
std::expected<Outline, std::string> clean_outline(const Outline& points);

// Half the sum of p(i-1).x p(i).y - p(i).x p(i-1).y over i = 1 ... n (i mod n),
// accumulated in point order in single precision.
float shoelace_area(const Outline& points);

// From `position` on, the next contour that cleans and has |area| >= 0.001,
// cleaned; none when the contours run out. `position` moves past every
// contour looked at.
std::optional<Outline> first_usable_contour(const std::vector<Outline>& contours, std::size_t& position);

// The engine shape of one part: Simple without usable holes, otherwise
// WithHoles with the usable holes cleaned, in their given order.
colvane::ExternalShape part_items(const Outline& cleaned_outline, const std::vector<Outline>& holes);

// Each point turned by `degrees` about the origin, then moved by (tx, ty).
Outline rotate_translate(const Outline& points, float degrees, float tx, float ty);

struct RotatedBox {
  float x0 = 0.0f;  // smallest turned x
  float y0 = 0.0f;  // smallest turned y
  float width = 0.0f;
  float height = 0.0f;
};
RotatedBox rotated_bbox(const Outline& points, float degrees);

// "none": [0]; "quarter": [0, 90, 180, 270]; "free": 0, 15, ... 345.
std::vector<float> rotation_set(RotationMode mode);

// Whether the part fits across a roll of the given width at some angle the
// mode allows: "none" tests 0, "quarter" 0 and 90, "free" 0, 1, ... 179.
bool fits_across_roll(const Outline& cleaned_outline, RotationMode mode, float roll_width);

// colvane's points of an outline.
std::vector<colvane::Point> engine_points(const Outline& outline);

}  // namespace zeft::nesting
