#pragma once
// How a top-level run with into_holes finishes its first layout: hole filling
// and re-nesting give the final placements, the copies laid in holes and the
// used length.
#include <cstdint>
#include <vector>

#include "nest/nest_services.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

struct FinishedLayout {
  std::vector<Placement> placements;
  float used_length = 0.0f;
  std::uint64_t in_holes = 0;
  float area_in_holes = 0.0f;  // sum of |outline area| of the copies laid in holes
};

// `part_of_item` maps each engine item id to its part's position in the
// request; `placements` and `w` are the plain layout of the short first solve.
FinishedLayout finish_into_holes(const NestRequest& request, const std::vector<std::size_t>& part_of_item,
                                 std::vector<Placement> placements, float w, const NestServices& services);

}  // namespace zeft::nesting
