#pragma once
// 3 x 3 transformation matrices whose entries are never NaN. Building and
// multiplying them is guarded: the first NaN that any product, sum or partial
// sum produces is a BrokenInvariant (infinities pass). Applying a matrix to a
// point (transform_point) is plain single-precision arithmetic without checks,
// because it runs for every vertex of every candidate placement.
#include <array>

#include "geometry/primitives.hpp"

namespace colvane {

struct DTransformation;

struct Transformation {
  // Row by row: m[0] = m00, m[1] = m01, ... m[8] = m22. Identity by default.
  std::array<float, 9> m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

  static constexpr Transformation identity() noexcept { return Transformation{}; }
  constexpr float at(int row, int col) const noexcept { return m[static_cast<std::size_t>(row * 3 + col)]; }

  friend bool operator==(const Transformation&, const Transformation&) noexcept = default;
};

// Rows (cos t, -sin t, 0), (sin t, cos t, 0), (0, 0, 1).
// Throws "cos is NaN" / "sin is NaN" (an infinite angle).
Transformation rotation_transformation(float theta);
// Rows (cos t, -sin t, tx), (sin t, cos t, ty), (0, 0, 1).
// Throws "cos is NaN", "sin is NaN", "tx is NaN", "ty is NaN", in that order.
Transformation transformation_from_d(const DTransformation& d);
// m = rotation_transformation(theta) * m.
Transformation& rotate(Transformation& m, float theta);
// m = transformation_from_d(d) * m.
Transformation& transform_from_d(Transformation& m, const DTransformation& d);
// m = a * m, that is, m followed by a.
Transformation& transformation_compose(Transformation& m, const Transformation& a);
// The guarded product a * b.
Transformation transformation_multiply(const Transformation& a, const Transformation& b);
// The general inverse (adjugate over determinant), every step guarded.
Transformation transformation_inverse(const Transformation& m);

inline Point transform_point(const Transformation& t, Point p) noexcept {
  return {t.m[0] * p.x + t.m[1] * p.y + t.m[2], t.m[3] * p.x + t.m[4] * p.y + t.m[5]};
}

// The never-NaN arithmetic behind the matrix operations.
float nn_mul(float a, float b);
float nn_add(float a, float b);
float nn_sub(float a, float b);
float nn_div(float a, float b);

}  // namespace colvane
