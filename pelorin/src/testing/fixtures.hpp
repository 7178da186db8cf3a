#pragma once
// Test helper: small strip-packing instances and problems.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "io/ext_repr.hpp"
#include "probs/spp/problem.hpp"

namespace pelorin::test {

struct ItemSpec {
  std::vector<colvane::Point> outline;
  std::uint64_t demand = 1;
  std::optional<std::vector<float>> orientations_deg;  // absent: any angle
};

ItemSpec rect_item(float w, float h, std::uint64_t demand = 1,
                   std::optional<std::vector<float>> orientations_deg = std::vector<float>{});
// An L: w x h with the upper right (w - t) x (h - t) cut away.
ItemSpec l_item(float w, float h, float t, std::uint64_t demand = 1,
                std::optional<std::vector<float>> orientations_deg = std::nullopt);
ItemSpec triangle_item(float w, float h, std::uint64_t demand = 1,
                       std::optional<std::vector<float>> orientations_deg = std::nullopt);

// Imported with the default configuration; the strip's first width is
// replaced by `width` when given. Throws on an import failure.
std::shared_ptr<const colvane::StripInstance> make_instance(const std::vector<ItemSpec>& items, float height,
                                                            std::optional<float> width = std::nullopt);

colvane::DTransformation at(float x, float y, float rotation = 0.0f);

}  // namespace pelorin::test
