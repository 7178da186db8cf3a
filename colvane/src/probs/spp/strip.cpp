#include "probs/spp/strip.hpp"

#include <bit>
#include <cstdint>

#include "geometry/broken_invariant.hpp"

namespace colvane {

Container strip_container(const Strip& strip) {
  InputShape outer;
  // The rectangle's pole is read only when a copy surrounds the whole strip,
  // and searching it is costly on a long thin strip: it waits to be asked for.
  outer.shape = std::make_shared<const SimplePolygon>(
      polygon_from_rect_pole_on_demand(Rect::from_valid(0.0f, 0.0f, strip.width, strip.height)));
  outer.pre_transform = DTransformation{};
  outer.config = strip.container_shape_config;
  outer.mode = ShapeModifyMode::Shrink;
  auto c = container_new(strip_container_id(strip), outer, {}, strip.config);
  if (!c) throw BrokenInvariant(c.error());
  return std::move(*c);
}

std::size_t strip_container_id(const Strip& strip) noexcept { return std::bit_cast<std::uint32_t>(strip.width); }

}  // namespace colvane
