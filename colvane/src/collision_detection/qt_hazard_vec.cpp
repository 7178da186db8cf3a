#include "collision_detection/qt_hazard_vec.hpp"

#include <algorithm>

namespace colvane {

void QTHazardVec::add(QTHazard&& record) {
  const int rank = presence_rank(record.presence);
  n_partial_edges_ += record.n_edges();
  // The records run from high rank to low: when the last one ranks at least
  // as high, so do all, and the record goes at the end (most records are
  // Partial and arrive after the Entire ones).
  if (records_.empty() || presence_rank(records_.back().presence) >= rank) {
    records_.push_back(std::move(record));
    return;
  }
  auto pos = std::find_if(records_.begin(), records_.end(),
                          [rank](const QTHazard& r) { return presence_rank(r.presence) < rank; });
  records_.insert(pos, std::move(record));
}

std::optional<QTHazard> QTHazardVec::remove(HazardKey key) {
  auto it = std::find_if(records_.begin(), records_.end(), [key](const QTHazard& r) { return r.key == key; });
  if (it == records_.end()) return std::nullopt;
  QTHazard out = std::move(*it);
  records_.erase(it);
  n_partial_edges_ -= out.n_edges();
  return out;
}

bool QTHazardVec::erase(HazardKey key) {
  auto it = std::find_if(records_.begin(), records_.end(), [key](const QTHazard& r) { return r.key == key; });
  if (it == records_.end()) return false;
  n_partial_edges_ -= it->n_edges();
  records_.erase(it);
  return true;
}

}  // namespace colvane
