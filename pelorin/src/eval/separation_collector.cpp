/*
 * Keeps the hazards met in order, while a stamp per slot answers whether a key is already present.
 */
#include "eval/separation_collector.hpp"

namespace pelorin {

void SeparationCollector::reserve(std::size_t slot_count) {
  if (marks_.size() < slot_count) marks_.resize(slot_count);
  if (entries_.capacity() < slot_count) entries_.reserve(slot_count);
}

void SeparationCollector::insert(colvane::HazardKey k, const colvane::HazardEntity& e) {
  if (contains(k)) return;
  if (k.index >= marks_.size()) marks_.resize(static_cast<std::size_t>(k.index) + 1);
  marks_[k.index] = Mark{generation_, k.version};
  entries_.push_back(Entry{k, e});
}

void SeparationCollector::clear() noexcept {
  entries_.clear();
  // Marks of earlier generations stop matching at once, so marks_ needs no sweep.
  ++generation_;
}

}  // namespace pelorin
