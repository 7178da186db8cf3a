/*
 * Turns an item's outline, a list of rotations and two boxes into ranges for its reference point,
 * one entry per rotation that fits. sampler_rotations picks the angles, rotated_bbox measures the
 * outline at each, and rebuild combines the resulting limits with the sample box. Drawing reads
 * only these entries, so a new shape or box needs a rebuild first.
 */
#include "sample/uniform_sampler.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/transformation.hpp"

namespace pelorin {

namespace {

constexpr std::array<float, 16> make_free_angles() {
  std::array<float, 16> a{};
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<float>(k) * 0.3926991f;
  return a;
}

// Static storage, so the spans handed out stay valid for the whole program.
constexpr std::array<float, 16> free_angles = make_free_angles();
constexpr std::array<float, 1> zero_angle{0.0f};

}  // namespace

std::span<const float> free_rotation_angles() noexcept { return free_angles; }
std::span<const float> no_rotation_angles() noexcept { return zero_angle; }

std::span<const float> sampler_rotations(const colvane::AllowedRotations& rotations) noexcept {
  switch (rotations.kind) {
    case colvane::AllowedRotations::Kind::NoRotation: return zero_angle;
    case colvane::AllowedRotations::Kind::AnyAngle: return free_angles;
    // This span views the item's own vector and must not outlive it.
    case colvane::AllowedRotations::Kind::AngleList: return rotations.angles;
  }
  return zero_angle;
}

colvane::Rect rotated_bbox(const colvane::SimplePolygon& shape, float theta) {
  const colvane::Transformation t = colvane::rotation_transformation(theta);
  colvane::Rect r;
  // Needs at least one vertex; starting from a real point avoids stretching the box to the origin.
  const colvane::Point p0 = colvane::transform_point(t, shape.points.front());
  r.x_min = r.x_max = p0.x;
  r.y_min = r.y_max = p0.y;
  for (const colvane::Point& p : shape.points) {
    const colvane::Point q = colvane::transform_point(t, p);
    r.x_min = std::min(r.x_min, q.x);
    r.x_max = std::max(r.x_max, q.x);
    r.y_min = std::min(r.y_min, q.y);
    r.y_max = std::max(r.y_max, q.y);
  }
  return r;
}

UniformSampler::UniformSampler(const colvane::SimplePolygon& shape, std::span<const float> rotations,
                               const colvane::Rect& sample_box, const colvane::Rect& limit_box) {
  rebuild(shape, rotations, sample_box, limit_box);
}

void UniformSampler::rebuild(const colvane::SimplePolygon& shape, std::span<const float> rotations,
                             const colvane::Rect& sample_box, const colvane::Rect& limit_box) {
  entries_.clear();
  for (const float theta : rotations) {
    const colvane::Rect r = rotated_bbox(shape, theta);
    Entry e;
    // For a 1 x 1 square centred on the origin in a 10 x 10 box, x runs from max(0, 0 + 0.5) = 0.5
    // to min(10, 10 - 0.5) = 9.5.
    e.x_lower = std::max(sample_box.x_min, limit_box.x_min - r.x_min);
    e.x_upper = std::min(sample_box.x_max, limit_box.x_max - r.x_max);
    e.y_lower = std::max(sample_box.y_min, limit_box.y_min - r.y_min);
    e.y_upper = std::min(sample_box.y_max, limit_box.y_max - r.y_max);
    e.rotation = theta;
    // An infinite bound could pass the comparisons below, hence this check; an item that fits
    // exactly has equal bounds and gets no entry.
    const bool finite = std::isfinite(e.x_lower) && std::isfinite(e.x_upper) && std::isfinite(e.y_lower) &&
                        std::isfinite(e.y_upper);
    if (finite && e.x_upper > e.x_lower && e.y_upper > e.y_lower) entries_.push_back(e);
  }
}

}  // namespace pelorin
