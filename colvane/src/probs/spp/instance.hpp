#pragma once
// The imported strip-packing instance and the configuration it was built with.
#include <optional>
#include <vector>

#include "collision_detection/cd_engine.hpp"
#include "entities/item.hpp"

namespace colvane {

// The configuration both nesting commands pass with an instance.
struct InstanceConfig {
  CDEConfig cde;                                     // quadtree_depth 4, cd_threshold 16, item surrogates
  std::optional<float> simplify_tolerance = 0.001f;  // largest relative area change when simplifying an item
  std::optional<float> offset_distance;              // never set: no outline is offset
  std::optional<ConcavityClosing> concavity_closing = ConcavityClosing{0.01f, 0.01f};
};

// The strip: fixed height (across the roll), changing width (along it).
struct Strip {
  CDEConfig config;
  float height = 0.0f;
  float width = 0.0f;
  ShapeModifyConfig container_shape_config;  // no simplification, no concavity closing

  // Every field equal, floats exactly, an absent setting only to an absent one.
  friend bool operator==(const Strip&, const Strip&) = default;
};

struct StripInstance {
  std::vector<Item> items;  // ids 0 ... n - 1 in order
  Strip strip;
};

}  // namespace colvane
