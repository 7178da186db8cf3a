/*
 * Builds the hull from two chains over the sorted points, the lower one from left to right and the
 * upper one from right to left, then joins them into one loop.
 */
#include "geometry/convex_hull.hpp"

#include <algorithm>

#include "geometry/simple_polygon.hpp"

namespace colvane {

namespace {

float cross(Point o, Point a, Point b) noexcept { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Both branches keep points of equal x in input order, so the size threshold does not affect the
// result.
void sort_by_x(std::vector<Point>& pts) {
  const auto less_x = [](const Point& a, const Point& b) { return a.x < b.x; };
  if (pts.size() > 20) {
    std::stable_sort(pts.begin(), pts.end(), less_x);
    return;
  }
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point p = pts[i];
    std::size_t j = i;
    while (j > 0 && less_x(p, pts[j - 1])) {
      pts[j] = pts[j - 1];
      --j;
    }
    pts[j] = p;
  }
}

// Pops the last point unless it makes a strict left turn towards p. With (0,0), (1,0) and then
// (2,0) the cross product is 0, so (1,0) goes.
void add_to_chain(std::vector<Point>& chain, Point p) {
  while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), p) <= 0.0f) chain.pop_back();
  chain.push_back(p);
}

}  // namespace

std::vector<Point> convex_hull(std::span<const Point> points) {
  std::vector<Point> sorted(points.begin(), points.end());
  sort_by_x(sorted);
  std::vector<Point> lower;
  std::vector<Point> upper;
  for (const Point& p : sorted) add_to_chain(lower, p);
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) add_to_chain(upper, *it);
  std::vector<Point> hull;
  // Each chain ends where the other starts, so its last point is left out. A single input point
  // therefore gives an empty hull.
  if (!lower.empty()) hull.insert(hull.end(), lower.begin(), lower.end() - 1);
  if (!upper.empty()) hull.insert(hull.end(), upper.begin(), upper.end() - 1);
  return hull;
}

float hull_area(std::span<const Point> hull) noexcept { return signed_area(hull); }

}  // namespace colvane
