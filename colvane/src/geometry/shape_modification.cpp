/*
 * Reduces an outline's vertices by greedy local edits and closes narrow notches with chords. Each
 * simplification step classifies the corners, turns them into candidates sorted by cost, applies
 * the cheapest one that crosses nothing, and keeps it if the total area change is still within
 * tolerance. Closing searches all vertex pairs in each pass and rebuilds the polygon after the one
 * chord it picks. Preparation transforms the shape first, then simplifies, closes and simplifies
 * again. Steps work on plain point lists, and a SimplePolygon is created again from the final
 * points.
 */
#include "geometry/shape_modification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "geometry/broken_invariant.hpp"
#include "io/log.hpp"

namespace colvane {

namespace {

// The turn as seen along the walk that build_corners sets up, so Shrink swaps Convex and Concave
// relative to the outline itself.
enum class CornerKind : std::uint8_t { Convex, Collinear, Concave };

float cross(Point a, Point b) noexcept { return a.x * b.y - a.y * b.x; }

// The absolute value is needed because a corner may be walked in either direction, which flips the
// sign.
float triangle_area(Point a, Point b, Point c) noexcept {
  const Point tri[3] = {a, b, c};
  return std::fabs(signed_area(tri));
}

// Edge k joins vertex k to the next one, and the last edge wraps to vertex 0: with n = 5, edge 4
// has ends 4 and 0.
bool touches(std::size_t k, std::size_t n, std::initializer_list<std::size_t> ids) noexcept {
  const std::size_t k1 = k + 1 == n ? 0 : k + 1;
  for (std::size_t id : ids) {
    if (id == k || id == k1) return true;
  }
  return false;
}

// Whether `e` crosses an edge of the outline that touches none of `ids`.
bool crosses_outline(const std::vector<Point>& pts, const Edge& e, std::initializer_list<std::size_t> ids) {
  const std::size_t n = pts.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Edges that share a vertex with the new edge, or are about to be replaced, meet it at an end,
    // and edges_cross counts such contact as crossing.
    if (touches(k, n, ids)) continue;
    if (edges_cross(e, Edge{pts[k], pts[k + 1 == n ? 0 : k + 1]})) return true;
  }
  return false;
}

// X: where the edge into the first corner (prev -> cur) and the edge into the
// second corner from its far side (next -> cur) meet, both extended strictly
// beyond the pair.
std::optional<Point> pair_meeting_point(const std::vector<Point>& pts, const Corner& first, const Corner& second) {
  const Point a = pts[first.prev];
  const Point b = pts[first.cur];
  const Point c = pts[second.next];
  const Point d = pts[second.cur];
  const Point ab = b - a;
  const Point cd = d - c;
  // Solves a + s*ab = c + u*cd. For (0,0)->(3,0) and (4,4)->(4,1) the denominator is -9 and s and
  // u are both 12/9, which puts X at (4, 0). Zero means the edges are parallel.
  const float denom = cross(ab, cd);
  if (denom == 0.0f) return std::nullopt;
  const Point ca = c - a;
  const float s = cross(ca, cd) / denom;
  const float u = cross(ca, ab) / denom;
  // A parameter of 1 is the corner itself, so both must be larger for X to lie beyond the pair.
  // Written as a negation, the test also rejects NaN.
  if (!(s > 1.0f && u > 1.0f)) return std::nullopt;
  return Point{a.x + s * ab.x, a.y + s * ab.y};
}

// Kept across the steps of one simplification so that the vectors reuse their capacity. The
// contents are valid for the current point list only, because the corners hold indices into it.
struct SimplifyBuffers {
  std::vector<Corner> corners;
  std::vector<CornerKind> kinds;
  std::vector<SimplifyCandidate> candidates;
  std::vector<Point> next_points;
};

void build_corners(const std::vector<Point>& pts, ShapeModifyMode mode, SimplifyBuffers& buf) {
  const std::size_t n = pts.size();
  buf.corners.clear();
  for (std::size_t i = 0; i < n; ++i) buf.corners.push_back(Corner{(i + n - 1) % n, i, (i + 1) % n});
  // Reversing the list and swapping prev with next gives a consistent walk the other way round.
  // Each cross product then changes sign, so the same candidate rules remove area where they would
  // have added it. Doing one without the other would break the pairing of list neighbours in
  // build_candidates.
  if (mode == ShapeModifyMode::Shrink) {
    std::reverse(buf.corners.begin(), buf.corners.end());
    for (Corner& c : buf.corners) std::swap(c.prev, c.next);
  }
  buf.kinds.clear();
  for (const Corner& c : buf.corners) {
    const Point p = pts[c.prev];
    // Twice the signed area of the corner's triangle. For (2,1), (1,1), (1,2) it is (-1)*1 -
    // 0*(-1) = -1, which is Concave.
    const float x = cross(pts[c.cur] - p, pts[c.next] - p);
    // Both comparisons below are false for NaN, so without this check it would be classified as
    // Concave.
    if (std::isnan(x)) throw BrokenInvariant("cross product is NaN");
    buf.kinds.push_back(x > 0.0f ? CornerKind::Convex : (x == 0.0f ? CornerKind::Collinear : CornerKind::Concave));
  }
}

void build_candidates(const std::vector<Point>& pts, SimplifyBuffers& buf) {
  buf.candidates.clear();
  const std::size_t m = buf.corners.size();
  for (std::size_t k = 0; k < m; ++k) {
    const Corner& c = buf.corners[k];
    switch (buf.kinds[k]) {
      case CornerKind::Concave:
        buf.candidates.push_back({SimplifyCandidate::Kind::ConcaveCorner, c, {}, std::nullopt,
                                  triangle_area(pts[c.prev], pts[c.cur], pts[c.next])});
        break;
      case CornerKind::Collinear:
        buf.candidates.push_back({SimplifyCandidate::Kind::CollinearCorner, c, {}, std::nullopt, 0.0f});
        break;
      case CornerKind::Convex: {
        // Each convex corner pairs with its predecessor in the walk, so every neighbouring pair is
        // considered once, including the one across the end of the list.
        const std::size_t pk = k == 0 ? m - 1 : k - 1;
        if (buf.kinds[pk] != CornerKind::Convex) break;
        const Corner& first = buf.corners[pk];
        const auto x = pair_meeting_point(pts, first, c);
        const float cost =
            x ? triangle_area(pts[first.cur], *x, pts[c.cur]) : std::numeric_limits<float>::infinity();
        buf.candidates.push_back({SimplifyCandidate::Kind::ConvexPair, first, c, x, cost});
        break;
      }
    }
  }
  // Stability makes ties go to the corner met first in the walk, which keeps the result repeatable
  // and makes it depend on the mode.
  std::stable_sort(buf.candidates.begin(), buf.candidates.end(),
                   [](const SimplifyCandidate& a, const SimplifyCandidate& b) { return a.cost < b.cost; });
}

bool candidate_valid(const std::vector<Point>& pts, const SimplifyCandidate& c) {
  switch (c.kind) {
    case SimplifyCandidate::Kind::CollinearCorner:
      return true;
    case SimplifyCandidate::Kind::ConcaveCorner: {
      const Corner& k = c.first;
      // The edge from prev to next replaces the two edges at cur; it has to stay clear of the rest
      // of the outline, or the result would intersect itself.
      return !crosses_outline(pts, Edge{pts[k.prev], pts[k.next]}, {k.prev, k.cur, k.next});
    }
    case SimplifyCandidate::Kind::ConvexPair: {
      if (!c.x) return false;
      const std::initializer_list<std::size_t> ids = {c.first.prev, c.first.cur, c.second.cur, c.second.next};
      return !crosses_outline(pts, Edge{pts[c.first.prev], *c.x}, ids) &&
             !crosses_outline(pts, Edge{*c.x, pts[c.second.next]}, ids);
    }
  }
  return false;
}

void apply_candidate(const std::vector<Point>& pts, const SimplifyCandidate& c, std::vector<Point>& out) {
  // Works on a copy, so simplify_shape still has the old points if the area check turns the step
  // down.
  out.assign(pts.begin(), pts.end());
  const std::size_t n = pts.size();
  if (c.kind != SimplifyCandidate::Kind::ConvexPair) {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(c.first.cur));
    return;
  }
  if (!c.x) throw BrokenInvariant("invalid candidate cannot be executed");
  const std::size_t a = c.first.cur;
  const std::size_t b = c.second.cur;
  if ((a + 1) % n != b && (b + 1) % n != a) {
    broken_invariant("non-consecutive corners {},{}", debug_text(c.first), debug_text(c.second));
  }
  // X takes the place of the first of the two in the list (the pair across
  // the end of the list puts X first).
  out[std::min(a, b)] = *c.x;
  // Erasing the higher index leaves X where it was just written.
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(std::max(a, b)));
}

// A given failure text replaces the error from create; with null the error itself goes into the
// message.
SimplePolygon rebuild(std::vector<Point> pts, const char* failure, const WorkLimit* limit) {
  auto shape = SimplePolygon::create(std::move(pts), limit);
  if (!shape) {
    if (failure != nullptr) throw BrokenInvariant(failure);
    throw BrokenInvariant(fmt::format("invalid simplified outline: {}", shape.error()));
  }
  return std::move(*shape);
}

}  // namespace

std::string debug_text(const Corner& c) { return fmt::format("Corner({}, {}, {})", c.prev, c.cur, c.next); }

SimplePolygon simplify_shape(const SimplePolygon& shape, ShapeModifyMode mode, float tolerance,
                             const WorkLimit* limit) {
  WorkPoll poll(limit, 1);
  // Every step is measured against this starting area, so small changes cannot add up beyond the
  // tolerance.
  const float a0 = shape.area;
  const std::size_t n0 = shape.n_points();
  std::vector<Point> pts = shape.points;
  SimplifyBuffers buf;
  // An accepted step removes exactly one point, and a triangle is left as it is.
  for (std::size_t step = 0; step < n0 && pts.size() >= 4; ++step) {
    poll.tick();
    build_corners(pts, mode, buf);
    build_candidates(pts, buf);
    const SimplifyCandidate* chosen = nullptr;
    for (const SimplifyCandidate& c : buf.candidates) {
      if (candidate_valid(pts, c)) {
        chosen = &c;
        break;
      }
    }
    if (chosen == nullptr) break;
    apply_candidate(pts, *chosen, buf.next_points);
    const float new_area = signed_area(buf.next_points);
    // The first step over the tolerance ends the loop; dearer candidates are not tried. Growing an
    // area of 3 to 3.5 is a change of 0.167, which passes at 0.2 and stops at 0.1. NaN stops it
    // too.
    if (!(std::fabs(new_area - a0) / a0 <= tolerance)) break;
    std::swap(pts, buf.next_points);
  }
  // An unchanged count means no step was accepted, so the original is copied without being
  // rebuilt.
  SimplePolygon result = pts.size() == n0 ? shape : rebuild(std::move(pts), nullptr, limit);
  if (result.n_points() < n0) {
    log::info(log::target_shape_modification, "[PS] simplified from {} to {} edges with {:.3f}% area difference",
              n0, result.n_points(), (result.area - a0) / a0 * 100.0f);
  } else {
    log::info(log::target_shape_modification, "[PS] no simplification possible within area change constraints");
  }
  return result;
}

SimplePolygon close_concavities(const SimplePolygon& shape, ShapeModifyMode mode, float distance_ratio,
                                float area_ratio, const WorkLimit* limit) {
  WorkPoll poll(limit, 1);
  const std::size_t n_start = shape.n_points();
  SimplePolygon current = shape;
  std::size_t closed = 0;
  std::vector<Point> pocket;
  // A chord spans at least two edges, so each successful pass removes at least one vertex and
  // n_start passes are enough.
  for (std::size_t pass = 0; pass < n_start; ++pass) {
    // Refers into current, so the kept points must be collected before current is replaced at the
    // end of the pass.
    const std::vector<Point>& pts = current.points;
    const std::size_t n = pts.size();
    const float max_length = distance_ratio * current.diameter;
    const float max_area = area_ratio * current.area;
    bool found = false;
    std::size_t best_i = 0;
    std::size_t best_run = 0;
    for (std::size_t i = 0; i < n; ++i) {
      poll.tick();
      for (std::size_t j = 0; j < n; ++j) {
        // Neighbours are joined by an outline edge already. Leaving them out also bounds the run
        // to between 2 and n - 2, so at least three vertices remain.
        if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
        const auto chord = Edge::create(pts[i], pts[j]);
        if (!chord) throw BrokenInvariant("invalid edge in string candidate");
        // Pulls both ends slightly off their vertices. Otherwise the outline edges meeting there
        // would count as crossings, and the side test would be made right on the boundary.
        const Edge scaled = edge_scale(*chord, 0.9999f);
        if (!(std::sqrt(squared_distance(scaled.start, scaled.end)) <= max_length)) continue;
        const bool want_inside = mode == ShapeModifyMode::Shrink;
        if (point_in_polygon(current, scaled.start) != want_inside ||
            point_in_polygon(current, scaled.end) != want_inside) {
          continue;
        }
        bool crossing = false;
        for (std::size_t k = 0; k < n && !crossing; ++k) crossing = edges_cross(scaled, current.edge(k));
        if (crossing) continue;
        pocket.clear();
        for (std::size_t k = i; k != j; k = (k + 1) % n) pocket.push_back(pts[k]);
        const float pocket_area = signed_area(pocket);
        if (!(pocket_area < 0.0f && -pocket_area <= max_area)) continue;
        const std::size_t run = (j + n - i) % n;
        // The longest run wins because it removes the most vertices; on equal runs the first one
        // found stays.
        if (!found || run > best_run) {
          found = true;
          best_i = i;
          best_run = run;
        }
      }
    }
    if (!found) break;
    std::vector<Point> kept;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      // With n = 8, i = 3 and a run of 3, vertices 4 and 5 have offsets 1 and 2 and go, while 3
      // and 6 stay as the ends of the chord.
      const std::size_t offset = (k + n - best_i) % n;  // forward distance from i
      if (offset > 0 && offset < best_run) continue;    // strictly between i and j
      kept.push_back(pts[k]);
    }
    // The next pass takes its length and area limits from this new polygon, not from the input.
    current = rebuild(std::move(kept), "invalid shape after closing concavity", limit);
    ++closed;
  }
  if (closed > 0) {
    log::info(log::target_shape_modification,
              "[PS] [EXPERIMENTAL] closed {} concavities closer than {:.3f}% of diameter and less than {:.3f}% of "
              "area, reducing vertices from {} to {}",
              closed, distance_ratio * 100.0f, area_ratio * 100.0f, n_start, current.n_points());
  }
  return current;
}

std::expected<SimplePolygon, std::string> prepare_shape(const InputShape& input, const WorkLimit* limit) {
  SimplePolygon p = transformed_clone(*input.shape, transformation_from_d(input.pre_transform));
  p.surrogate.reset();
  if (const auto t = input.config.simplify_tolerance) {
    p = simplify_shape(p, input.mode, *t, limit);
    if (const auto cc = input.config.concavity_closing) {
      p = close_concavities(p, input.mode, cc->concavity_distance_ratio, cc->concavity_area_ratio, limit);
      // Closing a notch can leave the ends of its mouth on a straight run, and this pass removes
      // them. The smaller tolerance limits what it may add on top of the first pass.
      p = simplify_shape(p, input.mode, *t / 10.0f, limit);
    }
  }
  return p;
}

}  // namespace colvane
