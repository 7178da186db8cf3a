/*
 * Builds small strip-packing instances from plain outlines. The item functions only fill an
 * ItemSpec; make_instance imports the specs in order and derives a strip width if none is given.
 */
#include "testing/fixtures.hpp"

#include <stdexcept>

#include "io/import.hpp"

namespace pelorin::test {

ItemSpec rect_item(float w, float h, std::uint64_t demand, std::optional<std::vector<float>> orientations_deg) {
  return ItemSpec{{{0, 0}, {w, 0}, {w, h}, {0, h}}, demand, std::move(orientations_deg)};
}

ItemSpec l_item(float w, float h, float t, std::uint64_t demand, std::optional<std::vector<float>> orientations_deg) {
  return ItemSpec{{{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}}, demand, std::move(orientations_deg)};
}

ItemSpec triangle_item(float w, float h, std::uint64_t demand, std::optional<std::vector<float>> orientations_deg) {
  return ItemSpec{{{0, 0}, {w, 0}, {w * 0.3f, h}}, demand, std::move(orientations_deg)};
}

std::shared_ptr<const colvane::StripInstance> make_instance(const std::vector<ItemSpec>& items, float height,
                                                            std::optional<float> width) {
  // Items are imported one by one on this thread: oneTBB, which the parallel
  // import uses, is not built for the thread sanitizer, and the separator's
  // own threads are what those test runs check.
  const colvane::InstanceConfig config{};
  colvane::StripInstance inst;
  float total_area = 0.0f;
  // The index becomes the item's id, so a test refers to items by their place in the list.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const colvane::ExternalItem e{items[i].orientations_deg,
                                  colvane::ExternalShape{colvane::ExternalShape::Simple{items[i].outline}}, i,
                                  items[i].demand};
    auto item = colvane::import_item(e, config);
    if (!item) throw std::runtime_error(item.error());
    // Has to come before the move below, which gives the item's contents away.
    total_area += static_cast<float>(item->demand) * item->input_shape->shape->area;
    inst.items.push_back(std::move(*item));
  }
  // The default width is that of a packing without waste: three 3 x 2 rectangles and a 3 x 3 L of
  // thickness 1 cover 18 + 5 = 23, so height 8 gives 2.875.
  inst.strip = colvane::Strip{config.cde, height, width.value_or(total_area / height), colvane::ShapeModifyConfig{}};
  return std::make_shared<const colvane::StripInstance>(std::move(inst));
}

// The rotation is in radians, unlike the degrees of ItemSpec.
colvane::DTransformation at(float x, float y, float rotation) {
  colvane::DTransformation d;
  d.tx = x;
  d.ty = y;
  d.rotation = rotation;
  return d;
}

}  // namespace pelorin::test
