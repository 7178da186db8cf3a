#include "nest/nest_finish.hpp"

namespace zeft::nesting {

FinishedLayout finish_into_holes(const NestRequest&, const std::vector<std::size_t>&, std::vector<Placement> placements,
                                 float w, const NestServices&) {
  return FinishedLayout{std::move(placements), w, 0, 0.0f};
}

}  // namespace zeft::nesting
