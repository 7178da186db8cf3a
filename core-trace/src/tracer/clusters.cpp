#include "tracer/clusters.hpp"

#include <numeric>

namespace zeft::trace {
namespace {

// Provisional labels joined in a forest; the root of a set is always its
// smallest label, which is the one given first in row-major order.
class Forest {
 public:
  std::int32_t add() {
    parent_.push_back(static_cast<std::int32_t>(parent_.size()));
    return parent_.back();
  }
  std::int32_t root(std::int32_t a) {
    while (parent_[static_cast<std::size_t>(a)] != a) {
      auto& p = parent_[static_cast<std::size_t>(a)];
      p = parent_[static_cast<std::size_t>(p)];  // halve the path
      a = p;
    }
    return a;
  }
  void join(std::int32_t a, std::int32_t b) {
    a = root(a);
    b = root(b);
    if (a < b) {
      parent_[static_cast<std::size_t>(b)] = a;
    } else if (b < a) {
      parent_[static_cast<std::size_t>(a)] = b;
    }
  }
  std::size_t size() const { return parent_.size(); }

 private:
  std::vector<std::int32_t> parent_;
};

}  // namespace

Clusters find_clusters(const Bitmap& bitmap) {
  const std::size_t w = static_cast<std::size_t>(bitmap.width);
  const std::size_t h = static_cast<std::size_t>(bitmap.height);
  Clusters out;
  out.label.assign(w * h, -1);
  Forest forest;
  // First pass: a label from the pixel on the left or above, joining the two when both are set.
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t row = y * w;
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = row + x;
      if (bitmap.pixels[i] == 0) continue;
      const std::int32_t left = x > 0 ? out.label[i - 1] : -1;
      const std::int32_t up = y > 0 ? out.label[i - w] : -1;
      if (left >= 0) {
        out.label[i] = left;
        if (up >= 0 && up != left) forest.join(left, up);
      } else if (up >= 0) {
        out.label[i] = up;
      } else {
        out.label[i] = forest.add();
      }
    }
  }
  // Second pass: every pixel takes its set's number, numbered in order of first pixels.
  std::vector<std::int32_t> number(forest.size(), -1);
  for (std::size_t i = 0; i < w * h; ++i) {
    if (out.label[i] < 0) continue;
    const std::int32_t r = forest.root(out.label[i]);
    std::int32_t& n = number[static_cast<std::size_t>(r)];
    if (n < 0) {
      n = static_cast<std::int32_t>(out.size.size());
      out.size.push_back(0);
    }
    out.label[i] = n;
    ++out.size[static_cast<std::size_t>(n)];
  }
  return out;
}

}  // namespace zeft::trace
