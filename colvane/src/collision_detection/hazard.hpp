#pragma once
// Hazards: everything a placed copy must not overlap, and what each stands for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "collision_detection/slot_map.hpp"
#include "geometry/d_transformation.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

struct HazardKeyTag;
struct PlacedItemKeyTag;
// Key of a hazard in an engine's hazard map.
using HazardKey = SlotKey<HazardKeyTag>;
// Key of a placed copy in a layout's slot map.
using PlacedItemKey = SlotKey<PlacedItemKeyTag>;

// What a hazard stands for. Trivially copyable; two entities are equal when
// kind and the kind's fields are equal (a placed copy: item id, the three
// transformation components compared exactly, and the key).
struct HazardEntity {
  enum class Kind : std::uint8_t {
    PlacedItem,    // a placed copy of an item
    Exterior,      // the outside of the container's outline
    ExcludedZone,  // a shape of the container's quality-0 zone
    QualityZone,   // a shape of a zone of quality 1 to 9
  };

  // The four-byte fields right after the kind, so that no padding is needed
  // before the eight-byte ones.
  Kind kind = Kind::Exterior;
  DTransformation d_transf{};  // PlacedItem
  PlacedItemKey pk{};          // PlacedItem
  std::size_t item_id = 0;     // PlacedItem
  std::size_t quality = 0;     // QualityZone (0 for ExcludedZone)
  std::size_t index = 0;       // ExcludedZone, QualityZone: index of the shape within its zone

  static HazardEntity placed_item(std::size_t item_id, const DTransformation& d, PlacedItemKey pk) noexcept {
    HazardEntity e;
    e.kind = Kind::PlacedItem;
    e.item_id = item_id;
    e.d_transf = d;
    e.pk = pk;
    return e;
  }
  static HazardEntity exterior() noexcept { return HazardEntity{}; }
  static HazardEntity excluded_zone(std::size_t index) noexcept {
    HazardEntity e;
    e.kind = Kind::ExcludedZone;
    e.index = index;
    return e;
  }
  static HazardEntity quality_zone(std::size_t quality, std::size_t index) noexcept {
    HazardEntity e;
    e.kind = Kind::QualityZone;
    e.quality = quality;
    e.index = index;
    return e;
  }

  friend bool operator==(const HazardEntity& a, const HazardEntity& b) noexcept {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::PlacedItem: return a.item_id == b.item_id && a.d_transf == b.d_transf && a.pk == b.pk;
      case Kind::Exterior: return true;
      case Kind::ExcludedZone: return a.index == b.index;
      case Kind::QualityZone: return a.quality == b.quality && a.index == b.index;
    }
    return false;
  }
};

std::string debug_text(const HazardEntity& e);

struct Hazard {
  HazardEntity entity;
  SharedPolygon shape;   // shared with the placed copy or the container
  bool dynamic = false;  // placed copies come and go; exterior and zones stay
};

using HazardMap = SlotMap<Hazard, HazardKey>;

}  // namespace colvane
