/*
 * Tries to remove the overlaps from a layout by letting several workers rearrange copies of it in
 * parallel. The separator owns a master problem and a tracker of its collisions, and the two must
 * describe the same layout whenever a worker takes them over. In each iteration the workers load
 * the master, move items on their own, and the one with the least weighted overlap becomes the new
 * master. run_separation_loop decides when to go on, reweight or return to the best state. The
 * width changes prepare the master between such separations.
 */
#include "optimizer/separator.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "geometry/broken_invariant.hpp"
#include "io/log.hpp"
#include "optimizer/separator_loop.hpp"
#include "optimizer/work_counters.hpp"
#include "quantify/overlap_entry.hpp"

namespace pelorin {

namespace {

colvane::log::Level level_of(std::uint32_t log_level) {
  switch (log_level) {
    case 0:
    case 1: return colvane::log::Level::Error;
    case 2: return colvane::log::Level::Warn;
    case 3: return colvane::log::Level::Info;
    case 4: return colvane::log::Level::Debug;
    default: return colvane::log::Level::Trace;
  }
}

// A snapshot for reloading, without reading the clock.
colvane::SPSolution snapshot_of(const colvane::SPProblem& p) {
  return colvane::SPSolution{colvane::layout_snapshot(p.layout), p.strip, colvane::Instant{}};
}

}  // namespace

// The tracker is built from master_, which therefore has to be initialized before it. An explicit
// pool_threads is used as given; otherwise 3 workers on 2 usable cores get 2 threads.
OverlapSeparator::OverlapSeparator(colvane::SPProblem problem, Xoshiro256pp rng, const SeparatorConfig& config,
                                   std::optional<std::size_t> pool_threads)
    : master_(std::move(problem)), tracker_(master_.layout), config_(config), rng_(rng) {
  // More threads than cores would only take turns on them: the workers'
  // steps are shared out over the threads instead.
  const std::size_t threads = pool_threads.value_or(std::min(config.worker_count, WorkerPool::usable_cores()));
  pool_ = std::make_unique<WorkerPool>(threads);
  rebuild_workers();
}

// Call this once master_ is in its new state. Each call draws exactly worker_count children from
// rng_, a number that change_strip_width_and_load_then_shrink reproduces by hand.
void OverlapSeparator::rebuild_workers() {
  // Workers already built keep their search scratch and take the master, its
  // tracker and a new generator, drawn in worker order either way.
  if (workers_.size() == config_.worker_count) {
    for (const std::unique_ptr<SeparatorWorker>& w : workers_) w->reset(master_, tracker_, rng_.child());
    return;
  }
  workers_.clear();
  for (std::size_t i = 0; i < config_.worker_count; ++i) {
    workers_.push_back(std::make_unique<SeparatorWorker>(master_, tracker_, config_.sampling, rng_.child()));
  }
}

// Removing and placing gives the copy a new key, so the caller must go on with the returned one.
// The tracker is told last, when the layout already holds the copy under its new key.
colvane::PlacedItemKey OverlapSeparator::move_item(colvane::PlacedItemKey key, const colvane::DTransformation& d) {
  const auto [item_id, old_d] = master_.remove_item(key);
  const colvane::PlacedItemKey moved = master_.place_item(item_id, d);
  tracker_.register_item_move(master_.layout, key, moved);
  return moved;
}

void OverlapSeparator::change_strip_width(float new_width, std::optional<float> split) {
  resize_master(new_width, split);
  tracker_ = CollisionTracker(master_.layout);
  rebuild_workers();
}

void OverlapSeparator::change_strip_width_and_load(const colvane::SPSolution& solution) {
  resize_master(solution.strip.width, std::nullopt);
  // The workers copy the tracker only to overwrite it at their next load, so
  // the one that load replaces need not be built first.
  rebuild_workers();
  load(solution);
}

// Combines loading a solution with a following shrink, so that the tracker and the workers are
// built once instead of twice. The generator must advance as in the separate steps: with 3
// workers, three children, then the split, then three more children in rebuild_workers. Any other
// order would change seeded results.
void OverlapSeparator::change_strip_width_and_load_then_shrink(const colvane::SPSolution& solution, float new_width,
                                                               const std::function<float(Xoshiro256pp&)>& draw_split) {
  const float current = master_.strip.width;
  const auto first_moves = shift_moves(master_.layout.placed_items, current * 0.5f, solution.strip.width - current);
  // The workers' generators the first step would draw; their copies of the
  // master are taken at the last step.
  for (std::size_t i = 0; i < config_.worker_count; ++i) static_cast<void>(rng_.child());
  const float split = draw_split(rng_);
  // These moves come from the solution's own items, because the master still holds the previous
  // layout at this point.
  const auto moves =
      shift_moves(solution.layout_snapshot.placed_items, split, new_width - solution.strip.width);
  master_.restore_between_width_changes(solution.strip.width, first_moves, solution, new_width, moves);
  tracker_ = CollisionTracker(master_.layout);
  rebuild_workers();
}

// Lists the items whose centroid lies strictly right of the split, each with its shifted
// transformation. Going from width 10 to 9 with the split at 5, a centroid at 7 moves to 6 and one
// at 4 stays. The moves are only collected here, so the map is not altered while it is being
// walked.
std::vector<std::pair<colvane::PlacedItemKey, colvane::DTransformation>> OverlapSeparator::shift_moves(
    const colvane::PlacedItemMap& placed, float split_x, float shift_x) {
  colvane::DTransformation shift;
  shift.tx = shift_x;
  std::vector<std::pair<colvane::PlacedItemKey, colvane::DTransformation>> to_move;
  placed.for_each([&](colvane::PlacedItemKey k, const colvane::PlacedItem& p) {
    if (colvane::polygon_centroid(*p.shape).x > split_x) {
      to_move.emplace_back(k, colvane::compose_d_transformations(shift, p.d_transf));
    }
  });
  return to_move;
}

// Leaves tracker_ outdated, so a caller has to replace it before the next separation. Without a
// split, the middle of the current strip is used.
void OverlapSeparator::resize_master(float new_width, std::optional<float> split) {
  const float current = master_.strip.width;
  const float split_x = split.value_or(current * 0.5f);
  // The tracker is built anew after this, so the moves need not be reported to it.
  master_.change_strip_width(new_width, shift_moves(master_.layout.placed_items, split_x, new_width - current));
}

// A tracker that is passed in must belong to the same layout as the solution. Copying it brings
// back the weights it was saved with, whereas one built from the layout knows nothing of them.
void OverlapSeparator::load(const colvane::SPSolution& solution, const CollisionTracker* tracker) {
  master_.restore(solution);
  if (tracker != nullptr) {
    tracker_ = *tracker;
  } else {
    tracker_ = CollisionTracker(master_.layout);
  }
}

SeparationResult OverlapSeparator::separate(const Terminator& terminator) {
  const bool logging = config_.log_level <= 3;
  const colvane::log::Level level = level_of(config_.log_level);
  const colvane::Instant started = terminator.now();

  // The operations run_separation_loop calls back. min_sol and min_tracker are saved together, so
  // that reload_best restores a matching pair.
  struct Ops {
    OverlapSeparator& sep;
    const Terminator& terminator;
    bool logging;
    colvane::log::Level level;
    colvane::SPSolution min_sol;
    CollisionTracker min_tracker;
    std::size_t moves = 0;
    std::size_t evals = 0;
    std::size_t iterations = 0;
    std::vector<MoveCounts> counts;
    // Chars rather than bools, because vector<bool> packs neighbours into one byte and workers on
    // different threads write their own elements at the same time.
    std::vector<char> started;  // per worker: loaded in this iteration

    bool deadline_passed() { return terminator.is_over(); }
    float current_loss() { return sep.tracker_.total_overlap(); }
    float iterate() {
      // All workers start from this one snapshot. The master and its tracker stay unchanged while
      // the pool runs, and each stream writes only to its own worker and its own slots.
      const colvane::SPSolution snapshot = snapshot_of(sep.master_);
      const CollisionTracker& master_tracker = sep.tracker_;
      counts.assign(sep.workers_.size(), MoveCounts{});
      started.assign(sep.workers_.size(), 0);
      // Each worker is a stream of steps: the load, then one move at a time,
      // so a pool with fewer threads than workers shares them out evenly.
      const std::function<bool(std::size_t)> step = [&](std::size_t i) {
        SeparatorWorker& w = *sep.workers_[i];
        if (started[i] == 0) {
          started[i] = 1;
          w.load(snapshot, master_tracker);
          w.start_moves();
          return true;
        }
        const bool more = w.move_next();
        counts[i] = w.moved();
        return more;
      };
      sep.pool_->run_streams(sep.workers_.size(), step);
      std::size_t step_evals = 0;
      for (const MoveCounts& c : counts) {
        moves += c.moves;
        step_evals += c.evals;
      }
      evals += step_evals;
      work_counters().add(step_evals);
      ++iterations;
      terminator.count_iteration();

      // Workers compete on the weighted overlap, while the loop is given the unweighted total. The
      // strict comparison keeps the lowest index on a tie: 4, 2, 2 picks worker 1, no matter which
      // thread finished first.
      std::size_t winner = 0;
      float least = sep.workers_[0]->tracker().total_weighted_overlap();
      for (std::size_t i = 1; i < sep.workers_.size(); ++i) {
        const float w = sep.workers_[i]->tracker().total_weighted_overlap();
        if (w < least) {
          least = w;
          winner = i;
        }
      }
      const SeparatorWorker& best = *sep.workers_[winner];
      sep.master_.restore(snapshot_of(best.problem()));
      sep.tracker_ = best.tracker();
      return sep.tracker_.total_overlap();
    }
    void on_feasible(std::size_t strikes, std::size_t n_iter, float loss) {
      if (logging) colvane::log::record(target_separator, level, "[SEP] [s:{},i:{}] (S)  min_l: {}", strikes, n_iter, loss);
      min_sol = sep.master_.save();
      min_tracker = sep.tracker_;
    }
    void on_improved(std::size_t strikes, std::size_t n_iter, float loss) {
      if (logging) colvane::log::record(target_separator, level, "[SEP] [s:{},i:{}] (*) min_l: {}", strikes, n_iter, loss);
      min_sol = sep.master_.save();
      min_tracker = sep.tracker_;
    }
    // The namespace is spelled out because this member hides the free function of the same name.
    void update_weights() { pelorin::update_weights(sep.tracker_.pair_entries(), sep.tracker_.container_entries()); }
    void reload_best() { sep.load(min_sol, &min_tracker); }
  };

  // Checked before the loop starts, since iterate reads the first worker without asking whether
  // there is one.
  if (workers_.empty()) throw colvane::BrokenInvariant("the overlap separator needs at least one worker");
  // The best state starts as the current one, so there is a result to return even if no iteration
  // improves on it.
  Ops ops{*this, terminator, logging, level, master_.save(), tracker_, 0, 0, 0, {}, {}};
  if (logging) {
    colvane::log::record(target_separator, level, "[SEP] separating at width: {:.3f} and loss: {} ", master_.strip.width,
                         tracker_.total_overlap());
  }
  const SeparationLoopResult r = run_separation_loop(ops, config_.strikes, config_.iterations_without_gain);
  if (!r.feasible && logging) {
    const double secs = std::chrono::duration<double>(terminator.now() - started).count();
    // Gives 0 when no time has passed, as can happen with a clock that is not real. Evaluations
    // are passed in thousands: 3,000,000 in 2 s are reported as 1500 K.
    const auto per_sec = [secs](double v) { return secs > 0.0 ? static_cast<long long>(std::llround(v / secs)) : 0LL; };
    const long long evals_per_move =
        ops.moves > 0 ? std::llround(static_cast<double>(ops.evals) / static_cast<double>(ops.moves)) : 0LL;
    colvane::log::record(target_separator, level,
                         "[SEP] finished, evals/s: {} K, evals/move: {}, moves/s: {}, iter/s: {}, #workers: {}, total {:.3f}s",
                         per_sec(static_cast<double>(ops.evals) / 1000.0), evals_per_move,
                         per_sec(static_cast<double>(ops.moves)), per_sec(static_cast<double>(ops.iterations)),
                         workers_.size(), secs);
  }
  // Returns the best pair saved, without loading it into the master here; a caller that wants to
  // continue from it has to load it.
  return SeparationResult{std::move(ops.min_sol), std::move(ops.min_tracker), r.min_loss};
}

}  // namespace pelorin
