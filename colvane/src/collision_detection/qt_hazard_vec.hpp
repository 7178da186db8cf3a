#pragma once
// The hazard list of one quadtree node: Entire records before Partial ones,
// records of one rank in order of arrival, and the count of partial edges.
#include <cstddef>
#include <optional>
#include <vector>

#include "collision_detection/edge_pool.hpp"
#include "collision_detection/qt_hazard.hpp"

namespace colvane {

class QTHazardVec {
 public:
  // Inserts after every record of equal or higher rank.
  void add(QTHazard&& record);
  // Removes the record of a hazard, keeping the order of the rest.
  std::optional<QTHazard> remove(HazardKey key);
  // The same without handing the record back: whether there was one.
  bool erase(HazardKey key);

  const std::vector<QTHazard, PooledAllocator<QTHazard>>& records() const noexcept { return records_; }
  std::size_t size() const noexcept { return records_.size(); }
  bool empty() const noexcept { return records_.empty(); }
  const QTHazard* first() const noexcept { return records_.empty() ? nullptr : &records_.front(); }
  // Sum of the edge counts of the Partial records.
  std::size_t n_partial_edges() const noexcept { return n_partial_edges_; }
  bool has_partial() const noexcept {
    return !records_.empty() && records_.back().presence == QTHazPresence::Partial;
  }

 private:
  std::vector<QTHazard, PooledAllocator<QTHazard>> records_;
  std::size_t n_partial_edges_ = 0;
};

}  // namespace colvane
