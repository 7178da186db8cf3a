#pragma once
// A rigid motion in decomposed form: rotate about the origin by `rotation`
// (radians), then translate by (tx, ty). Every placed copy stores one.
#include <expected>
#include <string>

#include "geometry/transformation.hpp"

namespace colvane {

struct DTransformation {
  float tx = 0.0f;
  float ty = 0.0f;
  float rotation = 0.0f;

  // Checks rotation ("rotation is NaN"), then tx ("translation.0 is NaN"),
  // then ty ("translation.1 is NaN").
  static std::expected<DTransformation, std::string> create(float rotation, float tx, float ty);
  // For values the engine computed itself: a NaN is a BrokenInvariant.
  static DTransformation from_valid(float rotation, float tx, float ty);
  static constexpr DTransformation empty() noexcept { return DTransformation{}; }

  // Exact comparison of the three components.
  friend bool operator==(const DTransformation&, const DTransformation&) noexcept = default;
};

// rotation = atan2(m10, m00) in single precision, translation = (m02, m12).
DTransformation decompose(const Transformation& m);
// b first, then a.
DTransformation compose_d_transformations(const DTransformation& a, const DTransformation& b);
// The placement that, applied after `pre`, gives `absolute`.
DTransformation internal_d_transformation(const DTransformation& absolute, const DTransformation& pre);

}  // namespace colvane
