#pragma once
// An imported item: its allowed rotations, its input outline and its prepared
// collision outline with the fail-fast surrogate. Immutable once built; the
// shapes are shared read-only between the instance, problems, layouts and
// the optimizer's copies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/shape_modification.hpp"
#include "geometry/sp_surrogate.hpp"

namespace colvane {

struct AllowedRotations {
  enum class Kind : std::uint8_t {
    NoRotation,  // only as given
    AnyAngle,    // freely rotating
    AngleList,   // one of `angles` (radians, in the given order)
  };
  Kind kind = Kind::AnyAngle;
  std::vector<float> angles;

  friend bool operator==(const AllowedRotations&, const AllowedRotations&) = default;
};

struct Item {
  AllowedRotations allowed_rotations;
  SharedInputShape input_shape;  // the outline as supplied, with its centring pre-transformation
  SharedPolygon shape;           // the prepared collision outline, with its surrogate
  std::size_t id = 0;            // its index in the instance
  SPSurrogateConfig surrogate_config;
  std::uint64_t demand = 0;
};

}  // namespace colvane
