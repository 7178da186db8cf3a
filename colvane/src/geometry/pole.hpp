#pragma once
// The pole of inaccessibility: the largest circle inside an outline that
// overlaps none of the given circles, found by a breadth-first search over a
// grid of square cells, 10 levels deep.
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "entities/work_limit.hpp"
#include "geometry/primitives.hpp"

namespace colvane {

struct SimplePolygon;

inline constexpr unsigned pole_search_levels = 10;

// Fails with "no pole found with 10 levels of recursion. Please check the
// input shape: {}" when no cell centre lies inside. Each cell is measured
// through an EdgeIndex (the same values as a pass over every edge). With a
// limit, it is polled as the search goes (WorkLimit::check throws).
std::expected<Circle, std::string> pole_of_inaccessibility(const SimplePolygon& shape, std::span<const Circle> poles,
                                                           const WorkLimit* limit = nullptr);

// What the searches for one outline's successive poles share: the edge index,
// and per cell of the search grid what does not depend on the poles (the
// distance to the outline, or a bound of it, and whether the centre is
// inside). A search through it gives the very same pole as one without; it
// only measures each cell against the outline once. Refers to the outline,
// which must not change or move while it is in use.
class PoleSearchMemo {
 public:
  explicit PoleSearchMemo(const SimplePolygon& shape);
  ~PoleSearchMemo();
  PoleSearchMemo(const PoleSearchMemo&) = delete;
  PoleSearchMemo& operator=(const PoleSearchMemo&) = delete;

  const SimplePolygon& shape() const { return shape_; }

  struct State;
  State& state() { return *state_; }

 private:
  const SimplePolygon& shape_;
  std::unique_ptr<State> state_;
};

// The same as above, for the outline `memo` was made for.
std::expected<Circle, std::string> pole_of_inaccessibility(PoleSearchMemo& memo, std::span<const Circle> poles,
                                                           const WorkLimit* limit = nullptr);

}  // namespace colvane
