#pragma once
// Hole filling and re-nesting: copies from the far end of the first layout
// move into holes of other placed parts, the rest is nested again with the
// full budget, and the moved copies are hung back into their hosts' holes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nest/nest_finish.hpp"

namespace zeft::nesting {

// One copy moved into a hole, in its host's own frame.
struct HoleInsertion {
  std::string guest_id;
  std::string host_id;
  std::size_t hole = 0;  // position in the host part's holes
  float local_x = 0.0f;
  float local_y = 0.0f;
  std::uint32_t guest_copy = 0;
  std::uint32_t host_copy = 0;
  float local_rotation = 0.0f;  // degrees: guest rotation minus host rotation
  std::size_t guest_part = 0;   // positions in the request
  std::size_t host_part = 0;
};

struct HoleFilling {
  IndexedPlacements layout;
  std::vector<HoleInsertion> insertions;
  float used_length = 0.0f;
  bool in_place = false;  // the insertions are already in `layout` (the moved layout was kept)
};

// Moves copies into holes and re-nests the rest; answers the re-nested layout
// with the insertions still to attach, the moved layout with the insertions in
// place, or the plain layout with none.
HoleFilling fill_holes(const NestRequest& request, const colvane::StripInstance& instance,
                       const std::vector<std::size_t>& part_of_item, const IndexedPlacements& plain, float w,
                       const NestServices& services);

// The request's parts less the copies moved into holes, nested as an inner
// run with the full budget; none when nothing is left or the run fails. The
// copies of a part that gave copies to holes take the copy numbers that were
// not moved, in ascending order.
std::optional<IndexedReply> renest_remaining(const NestRequest& request, const std::vector<HoleInsertion>& insertions,
                                             const NestServices& services);

// Appends one placement per insertion whose host (part position and copy) is
// found, turned and moved with it.
void attach_insertions(IndexedPlacements& layout, const std::vector<HoleInsertion>& insertions);

}  // namespace zeft::nesting
