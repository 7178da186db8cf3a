/*
 * Each pass lists the copies that overlap, shuffles them and sends them one by one through the
 * placement search, replacing each copy in the problem and telling the tracker. reset() or load()
 * brings problem and tracker to the master's state before a pass; load() lets the generator run on
 * from where it was. start_moves() must come before move_next(), since it sets up the key list and
 * counters that move_next() works through.
 */
#include "optimizer/separator_worker.hpp"

#include <utility>

#include "io/import.hpp"

namespace pelorin {

SeparatorWorker::SeparatorWorker(const colvane::SPProblem& master, const CollisionTracker& master_tracker,
                                 const SampleConfig& config, Xoshiro256pp rng)
    : items_(colvane::clone_items(master.instance->items)),
      problem_(master),
      tracker_(master_tracker),
      config_(config),
      rng_(rng),
      search_(items_, config) {
  keys_.reserve(master.layout.placed_items.size());
}

void SeparatorWorker::reset(const colvane::SPProblem& master, const CollisionTracker& master_tracker,
                            Xoshiro256pp rng) {
  problem_ = master;
  tracker_ = master_tracker;
  rng_ = rng;
}

void SeparatorWorker::load(const colvane::SPSolution& master_snapshot, const CollisionTracker& master_tracker) {
  problem_.restore(master_snapshot);
  tracker_ = master_tracker;
}

MoveCounts SeparatorWorker::move_items() {
  start_moves();
  while (move_next()) {
  }
  return moved_;
}

void SeparatorWorker::start_moves() {
  keys_.clear();
  problem_.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) {
    if (tracker_.overlap(k) > 0.0f) keys_.push_back(k);
  });
  for (std::size_t i = keys_.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(rng_.uniform_index(i));
    std::swap(keys_[i - 1], keys_[j]);
  }
  next_key_ = 0;
  evals_before_ = search_.n_evals();
  moved_ = MoveCounts{};
}

bool SeparatorWorker::move_next() {
  while (next_key_ < keys_.size()) {
    const colvane::PlacedItemKey key = keys_[next_key_++];
    // An earlier move in this pass may have freed this copy, so its overlap is read again; a freed
    // copy is skipped without a search.
    if (!(tracker_.overlap(key) > 0.0f)) continue;
    const Sample s = search_.search_placement(problem_, tracker_, key, rng_);
    const auto [item_id, old_d] = problem_.remove_item(key);
    const colvane::PlacedItemKey moved = problem_.place_item(item_id, s.d_transf);
    // Placing yields a new key, so the tracker is told once the layout holds the copy again; the
    // overlap() checks of later copies rely on it.
    tracker_.register_item_move(problem_.layout, key, moved);
    ++moved_.moves;
    break;
  }
  moved_.evals = search_.n_evals() - evals_before_;
  // True means that keys are left, not that one of them still overlaps, so a later call may move
  // nothing.
  return next_key_ < keys_.size();
}

}  // namespace pelorin
