#include "transform/cut_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "transform/plu_rounding.hpp"

namespace zeft::plotter {

namespace {

double distance(PlotterPoint a, PlotterPoint b) {
  // Exact integer differences (128-bit, so saturated coordinates cannot wrap),
  // then the distance in doubles.
  const double dx = static_cast<double>(static_cast<__int128>(a.x) - b.x);
  const double dy = static_cast<double>(static_cast<__int128>(a.y) - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// Midpoint of two coordinates, rounding towards zero, without overflow.
std::int64_t midpoint_toward_zero(std::int64_t lo, std::int64_t hi) {
  const __int128 sum = static_cast<__int128>(lo) + static_cast<__int128>(hi);
  return static_cast<std::int64_t>(sum / 2);
}

// A lower bound of distance() for two points at least `gap` apart along one
// axis: the rounded difference, its square, the sum with the other square and
// the root are each monotonic, so distance() is never below this.
double distance_at_least(__int128 gap) {
  const double g = static_cast<double>(gap);
  return std::sqrt(g * g);
}

// Floor of a / b for b > 0.
__int128 floor_div(__int128 a, __int128 b) {
  const __int128 q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The pieces' ends in square cells, so that each step of the nearest-neighbour
// order looks at the cells around the pen instead of at every piece left. The
// choice is the one a scan of the pieces left, in their current places, makes:
// the least distance, then the earlier place, then the first point before the
// last.
class EndGrid {
 public:
  struct End {
    PlotterPoint at;
    std::size_t piece;  // index in the pieces as given
    bool last;          // the piece's last point (open pieces only)
  };
  struct Choice {
    std::size_t piece;
    bool last;
  };

  explicit EndGrid(const std::vector<PlotPiece>& pieces) {
    std::vector<End> ends;
    ends.reserve(pieces.size() * 2);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const std::vector<PlotterPoint>& points = pieces[p].points;
      ends.push_back({points.empty() ? PlotterPoint{} : points.front(), p, false});
      if (!pieces[p].closed) ends.push_back({points.empty() ? PlotterPoint{} : points.back(), p, true});
    }
    std::int64_t x0 = ends.front().at.x, x1 = x0, y0 = ends.front().at.y, y1 = y0;
    for (const End& e : ends) {
      x0 = std::min(x0, e.at.x);
      x1 = std::max(x1, e.at.x);
      y0 = std::min(y0, e.at.y);
      y1 = std::max(y1, e.at.y);
    }
    origin_ = {x0, y0};
    const __int128 width = static_cast<__int128>(x1) - x0 + 1;
    const __int128 height = static_cast<__int128>(y1) - y0 + 1;
    // About one end per cell, and never many more cells than ends.
    const double area = static_cast<double>(width) * static_cast<double>(height);
    double side = std::ceil(std::sqrt(area / static_cast<double>(ends.size())));
    cell_ = side < 1 ? 1 : side >= 0x1p64 ? (static_cast<__int128>(1) << 64) : static_cast<__int128>(side);
    const __int128 most_cells = static_cast<__int128>(ends.size()) * 4 + 16;
    while (true) {
      cols_ = (width + cell_ - 1) / cell_;
      rows_ = (height + cell_ - 1) / cell_;
      if (cols_ * rows_ <= most_cells) break;
      cell_ *= 2;
    }
    // The cells' ends side by side, cell by cell.
    const auto cells = static_cast<std::size_t>(cols_ * rows_);
    start_.assign(cells + 1, 0);
    live_.assign(cells, 0);
    std::vector<std::size_t> cell_of(ends.size());
    for (std::size_t e = 0; e < ends.size(); ++e) {
      const __int128 cx = (static_cast<__int128>(ends[e].at.x) - origin_.x) / cell_;
      const __int128 cy = (static_cast<__int128>(ends[e].at.y) - origin_.y) / cell_;
      cell_of[e] = static_cast<std::size_t>(cy * cols_ + cx);
      ++start_[cell_of[e] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) {
      live_[c] = start_[c + 1];
      start_[c + 1] += start_[c];
    }
    ends_.resize(ends.size());
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t e = 0; e < ends.size(); ++e) ends_[fill[cell_of[e]]++] = ends[e];
    taken_.assign(pieces.size(), false);
    cell_of_piece_.assign(pieces.size() * 2, cells);
    for (std::size_t c = 0; c < cells; ++c) {
      for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
        cell_of_piece_[ends_[k].piece * 2 + (ends_[k].last ? 1 : 0)] = c;
      }
    }
  }

  // The nearest end of a piece not yet taken; `place` gives each piece's
  // current place. At least one piece must be left.
  Choice nearest(PlotterPoint pen, const std::vector<std::size_t>& place) const {
    const __int128 pcx = floor_div(static_cast<__int128>(pen.x) - origin_.x, cell_);
    const __int128 pcy = floor_div(static_cast<__int128>(pen.y) - origin_.y, cell_);
    auto outside = [](__int128 c, __int128 n) -> __int128 { return c < 0 ? -c : c >= n ? c - n + 1 : 0; };
    auto farthest = [](__int128 c, __int128 n) -> __int128 { return std::max(c < 0 ? -c : c, n - 1 - c); };
    const __int128 first_ring = std::max(outside(pcx, cols_), outside(pcy, rows_));
    const __int128 last_ring = std::max(farthest(pcx, cols_), farthest(pcy, rows_));

    bool found = false;
    double best_d = 0;
    std::size_t best_place = 0;
    Choice best{0, false};
    auto look = [&](__int128 cx, __int128 cy) {
      if (cx < 0 || cx >= cols_ || cy < 0 || cy >= rows_) return;
      const auto c = static_cast<std::size_t>(cy * cols_ + cx);
      if (live_[c] == 0) return;
      for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
        const End& e = ends_[k];
        if (taken_[e.piece]) continue;
        const double d = distance(pen, e.at);
        const std::size_t at = place[e.piece];
        if (!found || d < best_d || (d == best_d && (at < best_place || (at == best_place && !e.last)))) {
          found = true;
          best_d = d;
          best_place = at;
          best = {e.piece, e.last};
        }
      }
    };
    for (__int128 ring = first_ring; ring <= last_ring; ++ring) {
      // Every point in this ring of cells, and beyond it, is more than
      // (ring - 1) cells away from the pen along one axis.
      if (found && ring >= 1 && distance_at_least((ring - 1) * cell_) > best_d) break;
      for (__int128 cy = std::max<__int128>(pcy - ring, 0); cy <= std::min(pcy + ring, rows_ - 1); ++cy) {
        if (cy == pcy - ring || cy == pcy + ring) {
          for (__int128 cx = std::max<__int128>(pcx - ring, 0); cx <= std::min(pcx + ring, cols_ - 1); ++cx) {
            look(cx, cy);
          }
        } else {
          look(pcx - ring, cy);
          if (ring > 0) look(pcx + ring, cy);
        }
      }
    }
    return best;
  }

  void take(std::size_t piece) {
    taken_[piece] = true;
    for (std::size_t end = 0; end < 2; ++end) {
      const std::size_t c = cell_of_piece_[piece * 2 + end];
      if (c < live_.size()) --live_[c];
    }
  }

 private:
  PlotterPoint origin_;
  __int128 cell_ = 1, cols_ = 1, rows_ = 1;
  std::vector<std::size_t> start_;  // the first end of each cell in ends_, and the end of the last
  std::vector<std::size_t> live_;   // ends in each cell whose piece is not yet taken
  std::vector<End> ends_;
  std::vector<bool> taken_;
  std::vector<std::size_t> cell_of_piece_;  // per piece, the cells of its first and last point
};

// Greedy nearest neighbour with reversal of open pieces: from the pen, the piece
// left whose first point (or, when open, last point) is nearest; ties go to the
// piece earlier in the list and to the first point.
void order_nearest(std::vector<PlotPiece>& pieces, PlotterPoint& pen) {
  const std::size_t n = pieces.size();
  if (n == 0) return;
  EndGrid grid(pieces);
  // place[p]: where the piece given at p is now; at[i]: the piece now at i.
  std::vector<std::size_t> place(n), at(n);
  for (std::size_t p = 0; p < n; ++p) place[p] = at[p] = p;
  for (std::size_t i = 0; i < n; ++i) {
    const EndGrid::Choice choice = grid.nearest(pen, place);
    grid.take(choice.piece);
    const std::size_t from = place[choice.piece];
    const std::size_t moved = at[i];
    std::swap(pieces[i], pieces[from]);
    at[from] = moved;
    place[moved] = from;
    at[i] = choice.piece;
    place[choice.piece] = i;
    if (choice.last) {
      std::reverse(pieces[i].points.begin(), pieces[i].points.end());
      pieces[i].reversed = !pieces[i].reversed;
    }
    pen = piece_end(pieces[i]);
  }
}

void order_by_centre(std::vector<PlotPiece>& pieces, Axis primary) {
  if (pieces.size() < 2) return;
  const Axis secondary = primary == 0 ? 1 : 0;
  std::vector<std::pair<PlotterPoint, std::size_t>> keyed;
  keyed.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) keyed.emplace_back(bbox_centre(pieces[i].points), i);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first[primary] != b.first[primary]) return a.first[primary] < b.first[primary];
    return a.first[secondary] < b.first[secondary];
  });
  std::vector<PlotPiece> sorted;
  sorted.reserve(pieces.size());
  for (const auto& k : keyed) sorted.push_back(std::move(pieces[k.second]));
  pieces = std::move(sorted);
}

struct PieceCluster {
  std::vector<PlotPiece> pieces;
  std::int64_t feed_centre = 0;
  std::int64_t across_centre = 0;
  std::int64_t feed_extent = 0;
};

// Rows across the roll, cut in alternating directions; each part copy stays together.
void order_serpentine(std::vector<PlotPiece>& pieces, FeedAxis feed_axis, PlotterPoint& pen) {
  if (pieces.size() < 2) return;
  const Axis feed = feed_axis_index(feed_axis);
  const Axis across = feed == 0 ? 1 : 0;

  std::vector<PieceCluster> clusters;
  std::vector<std::pair<std::string, std::uint32_t>> cluster_keys;
  for (PlotPiece& piece : pieces) {
    std::pair<std::string, std::uint32_t> key{piece.key, piece.copy};
    auto found = std::find(cluster_keys.begin(), cluster_keys.end(), key);
    if (found == cluster_keys.end()) {
      cluster_keys.push_back(std::move(key));
      clusters.emplace_back();
      clusters.back().pieces.push_back(std::move(piece));
    } else {
      clusters[static_cast<std::size_t>(found - cluster_keys.begin())].pieces.push_back(std::move(piece));
    }
  }

  for (PieceCluster& cluster : clusters) {
    std::int64_t fmin = std::numeric_limits<std::int64_t>::max();
    std::int64_t fmax = std::numeric_limits<std::int64_t>::min();
    std::int64_t amin = fmin;
    std::int64_t amax = fmax;
    for (const PlotPiece& piece : cluster.pieces) {
      for (const PlotterPoint& p : piece.points) {
        fmin = std::min(fmin, p[feed]);
        fmax = std::max(fmax, p[feed]);
        amin = std::min(amin, p[across]);
        amax = std::max(amax, p[across]);
      }
    }
    cluster.feed_centre = midpoint_toward_zero(fmin, fmax);
    cluster.across_centre = midpoint_toward_zero(amin, amax);
    const __int128 extent = static_cast<__int128>(fmax) - static_cast<__int128>(fmin);
    cluster.feed_extent = extent > std::numeric_limits<std::int64_t>::max()
                              ? std::numeric_limits<std::int64_t>::max()
                              : static_cast<std::int64_t>(extent);
  }

  std::vector<std::int64_t> extents;
  extents.reserve(clusters.size());
  for (const PieceCluster& c : clusters) extents.push_back(c.feed_extent);
  std::sort(extents.begin(), extents.end());
  const std::int64_t band =
      saturate_to_i64(std::max(static_cast<double>(extents[clusters.size() / 2]), 1.0));

  std::stable_sort(clusters.begin(), clusters.end(), [](const PieceCluster& a, const PieceCluster& b) {
    return a.feed_centre < b.feed_centre;
  });

  std::vector<PlotPiece> ordered;
  ordered.reserve(pieces.size());
  std::size_t next = 0;
  bool ascending = true;
  while (next < clusters.size()) {
    const std::int64_t row_start = clusters[next].feed_centre;
    std::size_t end = next + 1;
    while (end < clusters.size() &&
           static_cast<__int128>(clusters[end].feed_centre) - row_start < band) {
      ++end;
    }
    const auto first = clusters.begin() + static_cast<std::ptrdiff_t>(next);
    const auto last = clusters.begin() + static_cast<std::ptrdiff_t>(end);
    if (ascending) {
      std::stable_sort(first, last, [](const PieceCluster& a, const PieceCluster& b) {
        return a.across_centre < b.across_centre;
      });
    } else {
      std::stable_sort(first, last, [](const PieceCluster& a, const PieceCluster& b) {
        return a.across_centre > b.across_centre;
      });
    }
    for (auto it = first; it != last; ++it) {
      std::vector<PlotPiece>& members = it->pieces;
      for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t best = i;
        double best_distance = distance(pen, members[i].points.front());
        for (std::size_t j = i + 1; j < members.size(); ++j) {
          const double d = distance(pen, members[j].points.front());
          if (d < best_distance) {
            best_distance = d;
            best = j;
          }
        }
        std::swap(members[i], members[best]);
        pen = members[i].points.front();
      }
      for (PlotPiece& piece : members) ordered.push_back(std::move(piece));
    }
    ascending = !ascending;
    next = end;
  }
  pieces = std::move(ordered);
}

}  // namespace

PlotterPoint bbox_centre(const std::vector<PlotterPoint>& points) {
  if (points.empty()) return {};
  std::int64_t x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
  for (const PlotterPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {midpoint_toward_zero(x0, x1), midpoint_toward_zero(y0, y1)};
}

PlotterPoint piece_end(const PlotPiece& piece) {
  if (piece.points.empty()) return {};
  return piece.closed ? piece.points.front() : piece.points.back();
}

void order_pieces(std::vector<ToolGroup>& groups, PlotSort sort, FeedAxis feed_axis) {
  PlotterPoint pen{0, 0};
  for (ToolGroup& group : groups) {
    switch (sort) {
      case PlotSort::nearest: order_nearest(group.pieces, pen); break;
      case PlotSort::database: break;
      case PlotSort::horizontal: order_by_centre(group.pieces, 0); break;
      case PlotSort::vertical: order_by_centre(group.pieces, 1); break;
      case PlotSort::serpentine: order_serpentine(group.pieces, feed_axis, pen); break;
    }
    if (!group.pieces.empty()) pen = piece_end(group.pieces.back());
  }
}

std::uint64_t count_points(const std::vector<ToolGroup>& groups) {
  std::uint64_t total = 0;
  for (const ToolGroup& group : groups) {
    for (const PlotPiece& piece : group.pieces) total += piece.points.size();
  }
  return total;
}

std::int64_t max_along_axis(const std::vector<ToolGroup>& groups, Axis axis, std::int64_t start) {
  std::int64_t best = start;
  for (const ToolGroup& group : groups) {
    for (const PlotPiece& piece : group.pieces) {
      for (const PlotterPoint& p : piece.points) best = std::max(best, p[axis]);
    }
  }
  return best;
}

}  // namespace zeft::plotter
