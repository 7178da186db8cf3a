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

// Greedy nearest neighbour with reversal of open pieces.
void order_nearest(std::vector<PlotPiece>& pieces, PlotterPoint& pen) {
  const std::size_t n = pieces.size();
  // The ends of the pieces side by side, kept in step with the pieces: every
  // step looks at all pieces left, and this keeps that look in one small array.
  struct Ends {
    PlotterPoint first, last;
    bool closed;
  };
  std::vector<Ends> ends;
  ends.reserve(n);
  for (const PlotPiece& p : pieces) ends.push_back({p.points.front(), p.points.back(), p.closed});
  for (std::size_t i = 0; i < n; ++i) {
    double best_distance = std::numeric_limits<double>::infinity();
    std::size_t best = i;
    bool reverse = false;
    for (std::size_t j = i; j < n; ++j) {
      const Ends& candidate = ends[j];
      const double to_first = distance(pen, candidate.first);
      if (to_first < best_distance) {
        best_distance = to_first;
        best = j;
        reverse = false;
      }
      if (!candidate.closed) {
        const double to_last = distance(pen, candidate.last);
        if (to_last < best_distance) {
          best_distance = to_last;
          best = j;
          reverse = true;
        }
      }
    }
    std::swap(pieces[i], pieces[best]);
    std::swap(ends[i], ends[best]);
    if (reverse) {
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
