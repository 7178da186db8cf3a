#include "tracer/boundary.hpp"

namespace zeft::trace {
namespace {

// Walks from (x, y) in direction (dx, dy) with the part on the right until it
// is back at the start, marking the horizontal edges it passes.
Loop walk(const Bitmap& bitmap, std::vector<std::uint8_t>& passed, int x, int y, int dx, int dy) {
  const int sx = x, sy = y;
  const std::size_t w = static_cast<std::size_t>(bitmap.width);
  // No loop is longer than every edge of the picture.
  const std::size_t limit = 4 * (w + 1) * (static_cast<std::size_t>(bitmap.height) + 1);
  Loop loop;
  do {
    loop.push_back({x, y});
    if (dy == 0) passed[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(dx > 0 ? x : x - 1)] = 1;
    x += dx;
    y += dy;
    // The two pixels ahead of the vertex, on the right and on the left.
    const int rx = -dy, ry = dx;
    const bool ahead_right = bitmap.set(x + (dx + rx - 1) / 2, y + (dy + ry - 1) / 2);
    const bool ahead_left = bitmap.set(x + (dx - rx - 1) / 2, y + (dy - ry - 1) / 2);
    if (!ahead_right) {
      // Around the pixel on the right; also where the left one only meets it at a corner.
      dx = rx;
      dy = ry;
    } else if (ahead_left) {
      dx = -rx;
      dy = -ry;
    }
  } while ((x != sx || y != sy) && loop.size() < limit);
  return loop;
}

}  // namespace

std::int64_t enclosed_area(const Loop& loop) {
  // Shoelace; with y downwards a clockwise walk on screen has a positive sum.
  std::int64_t twice = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vertex& a = loop[i];
    const Vertex& b = loop[(i + 1) % loop.size()];
    twice += static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(b.x) * a.y;
  }
  return twice / 2;
}

std::vector<ClusterOutline> trace_outlines(const Bitmap& bitmap, const Clusters& clusters) {
  const int w = bitmap.width, h = bitmap.height;
  std::vector<std::int32_t> kept(clusters.size.size(), -1);
  std::vector<ClusterOutline> out;
  for (std::size_t c = 0; c < clusters.size.size(); ++c) {
    if (clusters.size[c] > speckle_pixels) {
      kept[c] = static_cast<std::int32_t>(out.size());
      out.push_back({static_cast<std::int32_t>(c), {}});
    }
  }
  auto label = [&](int x, int y) {
    return clusters.label[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };

  // Every loop is found at its first horizontal edge in row-major order: with
  // the part below it that is the top of the cluster's first pixel and the
  // loop is the outer boundary; with the part above, it is a hole's top edge.
  std::vector<std::uint8_t> passed(static_cast<std::size_t>(w) * static_cast<std::size_t>(h + 1), 0);
  for (int y = 0; y <= h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool above = bitmap.set(x, y - 1);
      const bool below = bitmap.set(x, y);
      if (above == below || passed[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]) {
        continue;
      }
      if (below) {
        const std::int32_t k = kept[static_cast<std::size_t>(label(x, y))];
        if (k >= 0) out[static_cast<std::size_t>(k)].loops.push_back(walk(bitmap, passed, x, y, 1, 0));
      } else {
        const std::int32_t k = kept[static_cast<std::size_t>(label(x, y - 1))];
        if (k < 0) continue;
        Loop hole = walk(bitmap, passed, x + 1, y, -1, 0);
        if (-enclosed_area(hole) > filled_hole_pixels) out[static_cast<std::size_t>(k)].loops.push_back(std::move(hole));
      }
    }
  }
  return out;
}

}  // namespace zeft::trace
