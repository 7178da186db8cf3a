#pragma once
// The overlap separator: removes the overlaps a shrink created by moving
// copies, as a guided local search. Every iteration each worker moves all
// overlapping copies of its own copy of the master layout to the best places
// it can sample; the worker with the least weighted overlap wins and becomes
// the master; then the weights of persisting overlaps grow.
//
// The parallel step runs on a private pool of plain threads that lives as
// long as the separator. Each worker depends only on its own generator, the
// master snapshot and the master tracker, so the result does not depend on
// which thread ran which worker, nor on how many threads there are. Choosing
// the winner and updating the weights happen on the calling thread.
//
// Log target pelorin::optimizer::separator; lines are written only when the
// configured log_level is at most 3 (Info), at that level.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "optimizer/separator_config.hpp"
#include "optimizer/separator_worker.hpp"
#include "optimizer/terminator.hpp"
#include "optimizer/worker_pool.hpp"
#include "probs/spp/problem.hpp"
#include "quantify/collision_tracker.hpp"
#include "util/rng.hpp"

namespace pelorin {

inline constexpr std::string_view target_separator = "pelorin::optimizer::separator";

struct SeparationResult {
  colvane::SPSolution solution;
  CollisionTracker tracker;
  float loss = 0.0f;  // unweighted total overlap of the solution
};

class OverlapSeparator {
 public:
  // `pool_threads` (default: worker_count, at most the cores the process may
  // run on) only changes how the workers are scheduled, never the result. A
  // pool that cannot be built is a BrokenInvariant.
  OverlapSeparator(colvane::SPProblem problem, Xoshiro256pp rng, const SeparatorConfig& config,
                   std::optional<std::size_t> pool_threads = std::nullopt);

  SeparationResult separate(const Terminator& terminator);

  // In the master: removes the copy, places it at `d`, tells the tracker.
  colvane::PlacedItemKey move_item(colvane::PlacedItemKey key, const colvane::DTransformation& d);
  // Shifts copies whose outline centroid lies strictly right of the split
  // (default: the middle) by the width change, changes the width, rebuilds
  // the tracker (weights 1) and the workers (reseeded).
  void change_strip_width(float new_width, std::optional<float> split = std::nullopt);
  // Restores the master from the solution (by difference); takes a copy of
  // the tracker, or builds a fresh one (weights 1) when none is given.
  void load(const colvane::SPSolution& solution, const CollisionTracker* tracker = nullptr);
  // change_strip_width(solution's width) followed by load(solution), without
  // building the tracker that the load replaces.
  void change_strip_width_and_load(const colvane::SPSolution& solution);
  // change_strip_width_and_load(solution), then change_strip_width(new_width,
  // split) with the split drawn by `draw_split` from the separator's
  // generator: compression's restart. The workers, the tracker, the
  // container and the engine are built once, for the final width: the ones
  // the first step would build are replaced by the second before anything
  // reads them. The generator draws of both steps are made, in the same
  // order.
  void change_strip_width_and_load_then_shrink(const colvane::SPSolution& solution, float new_width,
                                               const std::function<float(Xoshiro256pp&)>& draw_split);

  const colvane::SPProblem& problem() const noexcept { return master_; }
  colvane::SPProblem& problem() noexcept { return master_; }
  const CollisionTracker& tracker() const noexcept { return tracker_; }
  CollisionTracker& tracker() noexcept { return tracker_; }
  const SeparatorConfig& config() const noexcept { return config_; }
  Xoshiro256pp& rng() noexcept { return rng_; }
  std::size_t worker_count() const noexcept { return workers_.size(); }
  const SeparatorWorker& worker(std::size_t i) const { return *workers_.at(i); }

 private:
  void rebuild_workers();
  // The master part of a width change: shifts the copies and changes the width.
  void resize_master(float new_width, std::optional<float> split);
  // The moves of a width change: the copies whose outline centroid lies
  // strictly right of split_x, shifted by shift_x, in slot order.
  static std::vector<std::pair<colvane::PlacedItemKey, colvane::DTransformation>> shift_moves(
      const colvane::PlacedItemMap& placed, float split_x, float shift_x);

  colvane::SPProblem master_;
  CollisionTracker tracker_;
  SeparatorConfig config_;
  Xoshiro256pp rng_;
  std::vector<std::unique_ptr<SeparatorWorker>> workers_;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace pelorin
