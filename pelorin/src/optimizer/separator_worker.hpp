#pragma once
// One worker of the overlap separator: its own copy of the problem and the
// tracker, its own generator and search scratch. During the parallel step a
// worker touches only these, and reads the master's snapshot and tracker.
#include <cstddef>
#include <vector>

#include "probs/spp/problem.hpp"
#include "quantify/collision_tracker.hpp"
#include "sample/search.hpp"
#include "util/rng.hpp"

namespace pelorin {

struct MoveCounts {
  std::size_t moves = 0;
  std::size_t evals = 0;
};

class SeparatorWorker {
 public:
  SeparatorWorker(const colvane::SPProblem& master, const CollisionTracker& master_tracker,
                  const SampleConfig& config, Xoshiro256pp rng);

  // Takes a copy of the master (whatever its strip), its tracker and a new
  // generator; the search scratch stays.
  void reset(const colvane::SPProblem& master, const CollisionTracker& master_tracker, Xoshiro256pp rng);
  // Reloads the master (by difference) and copies its tracker.
  void load(const colvane::SPSolution& master_snapshot, const CollisionTracker& master_tracker);
  // Moves every copy that overlaps to its placement search result, in a
  // shuffled order (Fisher-Yates from the last position down, j drawn with
  // uniform_index(i + 1)).
  MoveCounts move_items();
  // move_items() a copy at a time: start_moves() draws the order; each
  // move_next() moves the next copy in it that still overlaps and answers
  // whether any copy is left; moved() counts the moves and evaluations since
  // start_moves().
  void start_moves();
  bool move_next();
  MoveCounts moved() const noexcept { return moved_; }

  const colvane::SPProblem& problem() const noexcept { return problem_; }
  const CollisionTracker& tracker() const noexcept { return tracker_; }
  const Xoshiro256pp& rng() const noexcept { return rng_; }

 private:
  std::vector<colvane::Item> items_;
  colvane::SPProblem problem_;
  CollisionTracker tracker_;
  SampleConfig config_;
  Xoshiro256pp rng_;
  PlacementSearch search_;
  std::vector<colvane::PlacedItemKey> keys_;
  std::size_t next_key_ = 0;
  std::size_t evals_before_ = 0;
  MoveCounts moved_;
};

}  // namespace pelorin
