#include "tracer/clusters.hpp"

namespace zeft::trace {

Clusters find_clusters(const Bitmap& bitmap) {
  const std::size_t w = static_cast<std::size_t>(bitmap.width);
  const std::size_t h = static_cast<std::size_t>(bitmap.height);
  Clusters out;
  out.label.assign(w * h, -1);
  std::vector<std::size_t> pending;
  for (std::size_t start = 0; start < w * h; ++start) {
    if (bitmap.pixels[start] == 0 || out.label[start] >= 0) continue;
    const auto id = static_cast<std::int32_t>(out.size.size());
    std::uint32_t count = 0;
    out.label[start] = id;
    pending.push_back(start);
    while (!pending.empty()) {
      const std::size_t i = pending.back();
      pending.pop_back();
      ++count;
      const std::size_t x = i % w;
      auto visit = [&](std::size_t j) {
        if (bitmap.pixels[j] != 0 && out.label[j] < 0) {
          out.label[j] = id;
          pending.push_back(j);
        }
      };
      if (x > 0) visit(i - 1);
      if (x + 1 < w) visit(i + 1);
      if (i >= w) visit(i - w);
      if (i + w < w * h) visit(i + w);
    }
    out.size.push_back(count);
  }
  return out;
}

}  // namespace zeft::trace
