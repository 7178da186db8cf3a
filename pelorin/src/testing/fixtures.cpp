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
  colvane::ExtSPInstance ext;
  ext.name = "fixture";
  ext.strip_height = height;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ext.items.push_back(colvane::ExternalItem{items[i].orientations_deg,
                                              colvane::ExternalShape{colvane::ExternalShape::Simple{items[i].outline}},
                                              i, items[i].demand});
  }
  auto inst = colvane::import_instance(ext, colvane::InstanceConfig{});
  if (!inst) throw std::runtime_error(inst.error());
  if (width) inst->strip.width = *width;
  return std::make_shared<const colvane::StripInstance>(std::move(*inst));
}

colvane::DTransformation at(float x, float y, float rotation) {
  colvane::DTransformation d;
  d.tx = x;
  d.ty = y;
  d.rotation = rotation;
  return d;
}

}  // namespace pelorin::test
