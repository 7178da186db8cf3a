/*
 * Turns a hazard entity into one line of text, showing just the fields that its kind uses.
 */
#include "collision_detection/hazard.hpp"

#include <fmt/format.h>

#include "geometry/float_text.hpp"

namespace colvane {

std::string debug_text(const HazardEntity& e) {
  switch (e.kind) {
    case HazardEntity::Kind::PlacedItem:
      // A copy's key prints as index, then version: slot 3 at version 1 gives "pk: 3v1".
      return fmt::format("PlacedItem(id: {}, dt: ({}, {}, {}), pk: {}v{})", e.item_id, float_text(e.d_transf.tx),
                         float_text(e.d_transf.ty), float_text(e.d_transf.rotation), e.pk.index, e.pk.version);
    case HazardEntity::Kind::Exterior: return "Exterior";
    case HazardEntity::Kind::ExcludedZone: return fmt::format("ExcludedZone({})", e.index);
    case HazardEntity::Kind::QualityZone: return fmt::format("QualityZone({}, {})", e.quality, e.index);
  }
  // Reached only if kind holds a value outside the enum.
  return "?";
}

}  // namespace colvane
