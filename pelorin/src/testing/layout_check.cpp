/*
 * Queries the collision engine with each placed shape and turns every hit on something else into a
 * line of text.
 */
#include "testing/layout_check.hpp"

#include <fmt/format.h>

#include "collision_detection/collector.hpp"

namespace pelorin::test {

std::vector<std::string> layout_collisions(const colvane::Layout& layout) {
  std::vector<std::string> out;
  layout.placed_items.for_each([&](colvane::PlacedItemKey k, const colvane::PlacedItem& p) {
    colvane::HazardCollector c;
    layout.cde.collect_poly_collisions(*p.shape, c);
    c.for_each([&](colvane::HazardKey, const colvane::HazardEntity& e) {
      // The copy is itself registered as a hazard, so without this its own shape would count as a
      // hit.
      if (e.kind == colvane::HazardEntity::Kind::PlacedItem && e.pk == k) return;
      out.push_back(fmt::format("slot {} (item {}) hits {}", k.index, p.item_id, colvane::debug_text(e)));
    });
  });
  return out;
}

}  // namespace pelorin::test
