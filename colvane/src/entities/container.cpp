/*
 * Builds a container by validating the outline and zones, then turning them into fixed hazards for
 * one shared engine. Failures are returned as text before anything is assembled.
 */
#include "entities/container.hpp"

#include <set>

#include <fmt/format.h>

namespace colvane {

std::expected<Container, std::string> container_new(std::size_t id, const InputShape& outer,
                                                    std::vector<ZoneShapes> zones, const CDEConfig& config) {
  auto prepared = prepare_shape(outer);
  if (!prepared) return std::unexpected(prepared.error());
  std::set<std::size_t> qualities;
  for (const ZoneShapes& z : zones) qualities.insert(z.quality);
  // Repeats shrink the set: qualities 1, 1, 3 leave two entries for three zones. This runs before
  // the range check, so a repeated out-of-range quality reports uniqueness.
  if (qualities.size() != zones.size()) return std::unexpected(std::string("Quality zones must have unique qualities"));
  for (const ZoneShapes& z : zones) {
    if (z.quality >= N_QUALITIES) {
      return std::unexpected(fmt::format("All quality zones must be below N_QUALITIES: {}", N_QUALITIES));
    }
  }
  Container c;
  c.id = id;
  c.outer_orig = std::make_shared<const InputShape>(outer);
  c.outer_cd = std::make_shared<const SimplePolygon>(std::move(*prepared));
  for (ZoneShapes& z : zones) {
    // The range check above keeps this index inside the array.
    const std::size_t q = z.quality;
    c.quality_zones[q] = std::move(z);
  }
  std::vector<Hazard> hazards;
  hazards.push_back(Hazard{HazardEntity::exterior(), c.outer_cd, false});
  for (const auto& zone : c.quality_zones) {
    if (!zone) continue;
    for (std::size_t i = 0; i < zone->collision_shapes.size(); ++i) {
      // The index i counts within one zone, so quality and i together identify a zone hazard.
      const HazardEntity e =
          zone->quality == 0 ? HazardEntity::excluded_zone(i) : HazardEntity::quality_zone(zone->quality, i);
      hazards.push_back(Hazard{e, zone->collision_shapes[i], false});
    }
  }
  c.base_cde = std::make_shared<const CDEngine>(CDEngine::create(c.outer_cd->bbox, std::move(hazards), config));
  return c;
}

Container container_clone(const Container& c) { return c; }

}  // namespace colvane
