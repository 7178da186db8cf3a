/*
 * Converts between the decomposed motion and its matrix, so that motions are combined by matrix
 * product and then split up again.
 */
#include "geometry/d_transformation.hpp"

#include <cmath>

#include "geometry/broken_invariant.hpp"

namespace colvane {

std::expected<DTransformation, std::string> DTransformation::create(float rotation, float tx, float ty) {
  if (std::isnan(rotation)) return std::unexpected(std::string("rotation is NaN"));
  if (std::isnan(tx)) return std::unexpected(std::string("translation.0 is NaN"));
  if (std::isnan(ty)) return std::unexpected(std::string("translation.1 is NaN"));
  // The fields start with the translation, unlike the parameters. Only NaN is rejected, so
  // infinities pass.
  return DTransformation{tx, ty, rotation};
}

DTransformation DTransformation::from_valid(float rotation, float tx, float ty) {
  auto d = create(rotation, tx, ty);
  if (!d) throw BrokenInvariant(d.error());
  return *d;
}

// atan2 keeps the angle within -π to π: two turns of 3 radians compose to about -0.283, not 6.
DTransformation decompose(const Transformation& m) {
  return DTransformation{m.at(0, 2), m.at(1, 2), std::atan2(m.at(1, 0), m.at(0, 0))};
}

DTransformation compose_d_transformations(const DTransformation& a, const DTransformation& b) {
  return decompose(transformation_multiply(transformation_from_d(a), transformation_from_d(b)));
}

// Without rotation, absolute (5, 2) and pre (1, 1) give (4, 1).
DTransformation internal_d_transformation(const DTransformation& absolute, const DTransformation& pre) {
  return decompose(
      transformation_multiply(transformation_from_d(absolute), transformation_inverse(transformation_from_d(pre))));
}

}  // namespace colvane
