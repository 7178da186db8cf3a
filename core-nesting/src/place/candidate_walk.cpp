/*
 * Computes how many grid steps fit an extent, and merges that grid with a sorted point list one
 * candidate at a time, passing over near repeats.
 */
#include "place/candidate_walk.hpp"

#include <cmath>

namespace zeft::nesting {

std::int64_t grid_count(float extent, float step) {
  float n = std::floor(extent / step);
  if (!(n > 0.0f)) return 0;  // a value that is not a number included
  if (n >= 2147483648.0f) return 2147483647;  // 2^31 - 1 itself is no float
  return static_cast<std::int64_t>(n);
}

bool CandidateWalk::next(Point2& out, bool& on_grid) {
  for (;;) {
    // grid_left() also moves to the next column once the current one is used up, so it must run
    // before g is computed from i_ and j_.
    const bool grid = grid_left();
    const bool extra = e_ < beside_.size();
    if (!grid && !extra) return false;
    Point2 p;
    bool from_grid = false;
    const Point2 g{static_cast<float>(i_) * step_, static_cast<float>(j_) * step_};
    if (grid && (!extra || g.x < beside_[e_].x || (g.x == beside_[e_].x && g.y <= beside_[e_].y))) {
      p = g;
      from_grid = true;
      ++j_;
    } else {
      p = beside_[e_++];
    }
    // The point was already consumed above, so continuing makes progress; last_ stays at the point
    // last returned.
    if (have_last_ && std::fabs(p.x - last_.x) <= 0.000001f && std::fabs(p.y - last_.y) <= 0.000001f) continue;
    have_last_ = true;
    last_ = p;
    out = p;
    on_grid = from_grid;
    return true;
  }
}

}  // namespace zeft::nesting
