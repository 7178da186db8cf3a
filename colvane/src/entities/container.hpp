#pragma once
// The sheet into which items are placed: an outline and up to ten quality
// zones, with a base collision engine holding the static hazards (exterior
// and zones), shared by every layout of the container. Immutable once built.
#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collision_detection/cd_engine.hpp"
#include "geometry/shape_modification.hpp"

namespace colvane {

inline constexpr std::size_t N_QUALITIES = 10;

struct ZoneShapes {
  std::size_t quality = 0;                      // below N_QUALITIES; 0 is the excluded zone
  std::vector<SharedPolygon> input_shapes;      // as supplied (areas for density)
  std::vector<SharedPolygon> collision_shapes;  // the hazards, parallel to input_shapes
};

struct Container {
  std::size_t id = 0;
  SharedInputShape outer_orig;  // the outline as supplied
  SharedPolygon outer_cd;       // the prepared collision outline
  std::array<std::optional<ZoneShapes>, N_QUALITIES> quality_zones;
  std::shared_ptr<const CDEngine> base_cde;
};

// Prepares the outline, then checks "Quality zones must have unique
// qualities" and "All quality zones must be below N_QUALITIES: 10", and
// builds the base engine over the square about the outline's box.
std::expected<Container, std::string> container_new(std::size_t id, const InputShape& outer,
                                                    std::vector<ZoneShapes> zones, const CDEConfig& config);
// A copy of the record sharing every shape and the base engine.
Container container_clone(const Container& c);

}  // namespace colvane
