#include "geometry/pole.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/edge_index.hpp"
#include "geometry/float_text.hpp"
#include "geometry/simple_polygon.hpp"

namespace colvane {

namespace {

struct Cell {
  Rect rect;
  Point center;
  float value;  // distance to the nearest edge or pole; negative outside
  float half_diagonal;
  unsigned level;
  // Place among the cells of its level: the quadrants chosen from the root,
  // two bits each, so that the four children of a cell lie side by side.
  std::uint32_t path;
};

}  // namespace

// What is known of one cell's centre, whatever the poles. All zero bytes is
// "nothing yet".
struct PoleCellFacts {
  float d2;             // the squared distance to the outline, or a bound above it
  std::uint8_t known;   // 0 nothing, 1 d2 is a bound above the distance, 2 d2 is the distance
  std::uint8_t inside;  // 0 not yet asked, 1 outside, 2 inside (point_in_polygon)
};

struct PoleSearchMemo::State {
  explicit State(const SimplePolygon& shape) : index(shape) {}

  // The facts of a cell. Each level's cells are kept in blocks made when a
  // search first reaches them: a search visits few of the finest cells, and
  // those it visits lie close together in quadrant order.
  PoleCellFacts* facts(unsigned level, std::uint32_t path) {
    const std::size_t cells = std::size_t{1} << (2 * (pole_search_levels - level));
    std::vector<std::unique_ptr<PoleCellFacts[]>>& blocks = levels[level];
    if (blocks.empty()) blocks.resize((cells + block_size - 1) / block_size);
    std::unique_ptr<PoleCellFacts[]>& block = blocks[path / block_size];
    if (!block) block = std::make_unique<PoleCellFacts[]>(std::min(cells, block_size));  // zeroed
    return &block[path % block_size];
  }

  static constexpr std::size_t block_size = 512;
  EdgeIndex index;
  std::array<std::vector<std::unique_ptr<PoleCellFacts[]>>, pole_search_levels + 1> levels;
};

PoleSearchMemo::PoleSearchMemo(const SimplePolygon& shape) : shape_(shape), state_(std::make_unique<State>(shape)) {}
PoleSearchMemo::~PoleSearchMemo() = default;

namespace {

// The poles found so far, coordinate by coordinate, so that four are measured
// at once.
class PoleColumns {
 public:
  explicit PoleColumns(std::span<const Circle> poles) {
    x_.reserve(poles.size());
    y_.reserve(poles.size());
    r_.reserve(poles.size());
    for (const Circle& pole : poles) {
      x_.push_back(pole.center.x);
      y_.push_back(pole.center.y);
      r_.push_back(pole.radius);
    }
  }

  // Whether c lies in or on a pole (radius squared >= squared distance), and
  // `d` lowered to the least distance from c to a pole's rim, |sqrt(squared
  // distance) - radius|: the per-pole expressions of a pass pole by pole. No
  // term is NaN (finite centres and radii; an overflow gives +infinity), so
  // the least of them is the same in whatever order they are taken.
  bool measure(Point c, float& d) const {
    const std::size_t n = x_.size();
    std::size_t k = 0;
    bool in_a_pole = false;
#if defined(__SSE2__)
    const __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), sign = _mm_set1_ps(-0.0f);
    __m128 least = _mm_set1_ps(d);
    __m128 hit = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4) {
      const __m128 dx = _mm_sub_ps(cx, _mm_loadu_ps(&x_[k]));
      const __m128 dy = _mm_sub_ps(cy, _mm_loadu_ps(&y_[k]));
      const __m128 sq = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
      const __m128 r = _mm_loadu_ps(&r_[k]);
      hit = _mm_or_ps(hit, _mm_cmpge_ps(_mm_mul_ps(r, r), sq));
      least = _mm_min_ps(_mm_andnot_ps(sign, _mm_sub_ps(_mm_sqrt_ps(sq), r)), least);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, least);
    for (const float v : lanes) d = std::min(d, v);
    in_a_pole = _mm_movemask_ps(hit) != 0;
#endif
    for (; k < n; ++k) {
      const float sq = squared_distance(c, Point{x_[k], y_[k]});
      if (r_[k] * r_[k] >= sq) in_a_pole = true;
      d = std::min(d, std::fabs(std::sqrt(sq) - r_[k]));
    }
    return in_a_pole;
  }

 private:
  std::vector<float> x_, y_, r_;
};

// Evaluates a cell, or gives nothing for a cell that can never matter: one
// whose value (plus its half diagonal, when it may be divided) cannot exceed
// `threshold`, the best radius when it is evaluated. The best radius only
// grows, so such a cell would neither become the best nor be divided when
// its turn came; leaving it out changes nothing else. The upper bound of the
// value is the distance to the nearest edge found so far, which the index
// stops looking for as soon as it decides the cell. With a memo, what an
// earlier search learnt of the cell is used instead of measuring again.
std::optional<Cell> evaluate(const EdgeIndex& index, const PoleColumns& poles, const Rect& rect, unsigned level,
                             std::uint32_t path, float threshold, PoleSearchMemo::State* memo) {
  const Point c = rect.centroid();
  const float w = rect.width();
  const float h = rect.height();
  const float half_diagonal = 0.5f * std::sqrt(w * w + h * h);
  const auto dead = [&](float upper) { return level == 0 ? upper <= threshold : upper + half_diagonal <= threshold; };
  const auto root = [](float d2) { return std::min(std::numeric_limits<float>::max(), std::sqrt(d2)); };
  PoleCellFacts scratch{0.0f, 0, 0};
  PoleCellFacts& facts = memo != nullptr ? *memo->facts(level, path) : scratch;
  float d2 = facts.d2;
  if (facts.known == 2) {
    // value <= the distance whether c is inside or not
    if (dead(root(d2))) return std::nullopt;
  } else {
    if (facts.known == 1 && dead(root(facts.d2))) return std::nullopt;
    const float reach = level == 0 ? threshold : threshold - half_diagonal;
    bool stopped = false;
    d2 = index.min_squared_distance(c, reach > 0.0f ? reach * reach : -1.0f, &stopped);
    if (stopped) {
      // value <= the distance bound whether c is inside (value = d) or not (value = -d <= 0 <= threshold)
      if (facts.known == 0 || d2 < facts.d2) {
        facts.d2 = d2;
        facts.known = 1;
      }
      if (dead(root(d2))) return std::nullopt;
      d2 = index.min_squared_distance(c);
    }
    facts.d2 = d2;
    facts.known = 2;
  }
  if (facts.inside == 0) facts.inside = index.contains(c) ? 2 : 1;
  // sqrt is monotonic and correctly rounded, so the root of the smallest
  // squared distance is the smallest distance.
  float d = root(d2);
  const bool in_a_pole = poles.measure(c, d);
  const bool inside = facts.inside == 2 && !in_a_pole;
  return Cell{rect, c, inside ? d : -d, half_diagonal, level, path};
}

std::expected<Circle, std::string> search(const SimplePolygon& shape, const EdgeIndex& index,
                                          std::span<const Circle> poles, const WorkLimit* limit,
                                          PoleSearchMemo::State* memo) {
  const PoleColumns columns(poles);
  WorkPoll poll(limit, 256);
  std::deque<Cell> queue;  // first in, first out
  std::optional<Circle> best;
  const auto threshold = [&] { return best ? best->radius : 0.0f; };
  if (auto root = evaluate(index, columns, square_around(shape.bbox), pole_search_levels, 0, threshold(), memo)) {
    queue.push_back(*root);
  }
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    if (cell.value > threshold()) best = Circle::from_valid(cell.center, cell.value);
    if (cell.value + cell.half_diagonal > threshold() && cell.level > 0) {
      poll.tick();
      const std::array<Rect, 4> parts = quadrants(cell.rect);
      for (std::uint32_t q = 0; q < 4; ++q) {
        if (auto child = evaluate(index, columns, parts[q], cell.level - 1, cell.path * 4 + q, threshold(), memo)) {
          queue.push_back(*child);
        }
      }
    }
  }
  if (!best) {
    return std::unexpected(fmt::format("no pole found with {} levels of recursion. Please check the input shape: {}",
                                       pole_search_levels, debug_text(shape.points)));
  }
  return *best;
}

}  // namespace

std::expected<Circle, std::string> pole_of_inaccessibility(const SimplePolygon& shape, std::span<const Circle> poles,
                                                           const WorkLimit* limit) {
  const EdgeIndex index(shape);
  return search(shape, index, poles, limit, nullptr);
}

std::expected<Circle, std::string> pole_of_inaccessibility(PoleSearchMemo& memo, std::span<const Circle> poles,
                                                           const WorkLimit* limit) {
  return search(memo.shape(), memo.state().index, poles, limit, &memo.state());
}

}  // namespace colvane
