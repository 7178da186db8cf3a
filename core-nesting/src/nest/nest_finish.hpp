#pragma once
// How a top-level run with into_holes finishes its first layout, and the
// indexed form of a run that hole filling works with: every placement comes
// with the position of its part in the request, so that parts sharing an id
// are never confused.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "nest/nest_services.hpp"
#include "probs/spp/instance.hpp"
#include "records/records.hpp"

namespace zeft::nesting {

struct IndexedPlacements {
  std::vector<Placement> placements;
  std::vector<std::size_t> parts;  // parallel: the part's position in the request
};

struct IndexedReply {
  NestReply reply;
  std::vector<std::size_t> parts;  // parallel to reply.placements
};

// `nest` keeping the part position of every placement.
std::expected<IndexedReply, std::string> nest_indexed(const NestRequest& request, bool inner,
                                                      const NestServices& services);

struct FinishedLayout {
  IndexedPlacements layout;
  float used_length = 0.0f;
  std::uint64_t in_holes = 0;
  float area_in_holes = 0.0f;  // sum of |outline area| of the copies laid in holes
};

// `part_of_item` maps each engine item id of `instance` to its part's position;
// `plain` and `w` are the layout of the short first solve.
FinishedLayout finish_into_holes(const NestRequest& request, const colvane::StripInstance& instance,
                                 const std::vector<std::size_t>& part_of_item, IndexedPlacements plain, float w,
                                 const NestServices& services);

}  // namespace zeft::nesting
