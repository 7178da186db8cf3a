#pragma once
// The value of a candidate placement and a sample (placement with value).
//
// Order: every Clear is below every Collision, which is below Invalid; two
// Invalid are equal. Two Clear or two Collision compare by their numbers,
// which count as equal within 4 units in the last place or 2^-23. A NaN in a
// comparison is a BrokenInvariant: it would make the order meaningless.
#include <cstdint>

#include "geometry/d_transformation.hpp"

namespace pelorin {

struct SampleEval {
  enum class Kind : std::uint8_t {
    Clear,      // no collision; value: lower is better
    Collision,  // collides; value: the (weighted) loss
    Invalid,    // unusable
  };

  Kind kind = Kind::Invalid;
  float value = 0.0f;

  static constexpr SampleEval clear(float v) noexcept { return {Kind::Clear, v}; }
  static constexpr SampleEval collision(float loss) noexcept { return {Kind::Collision, loss}; }
  static constexpr SampleEval invalid() noexcept { return {Kind::Invalid, 0.0f}; }

  bool is_clear() const noexcept { return kind == Kind::Clear; }
  bool is_collision() const noexcept { return kind == Kind::Collision; }
  bool is_invalid() const noexcept { return kind == Kind::Invalid; }
};

enum class EvalOrdering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

EvalOrdering compare(const SampleEval& a, const SampleEval& b);
inline bool strictly_better(const SampleEval& a, const SampleEval& b) { return compare(a, b) == EvalOrdering::Less; }

struct Sample {
  colvane::DTransformation d_transf;
  SampleEval eval;
};

}  // namespace pelorin
