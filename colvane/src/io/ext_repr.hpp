#pragma once
// The strip-packing job as the nesting service hands it to the engine.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geometry/primitives.hpp"

namespace colvane {

struct ExtRectangle {
  float x_min = 0.0f;
  float y_min = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};
struct ExtSimple {
  std::vector<Point> points;
};
struct ExtWithHoles {
  std::vector<Point> outer;
  std::vector<std::vector<Point>> holes;
};
struct ExtMulti {
  std::vector<ExtWithHoles> polygons;
};

// One of: a rectangle, a simple outline, an outline with holes (the holes are
// ignored), several polygons (refused).
struct ExternalShape {
  using Rectangle = ExtRectangle;
  using Simple = ExtSimple;
  using WithHoles = ExtWithHoles;
  using Multi = ExtMulti;

  std::variant<Rectangle, Simple, WithHoles, Multi> value;
};

struct ExternalItem {
  std::optional<std::vector<float>> allowed_orientations;  // degrees; absent: any angle
  ExternalShape shape;
  std::size_t id = 0;
  std::uint64_t demand = 0;  // copies wanted
};

struct ExtSPInstance {
  std::string name;  // not used by the import
  std::vector<ExternalItem> items;
  float strip_height = 0.0f;  // the roll width
};

}  // namespace colvane
