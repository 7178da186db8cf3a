/*
 * Alternates between separating overlaps and changing the problem: a layout with zero loss narrows
 * the strip, while a failed one joins a pool from which a layout is drawn, disrupted and tried
 * again. The disruption swaps two large copies and then carries along the copies that the swapped
 * outlines now cover. The separator holds the working layout throughout, so the loop's steps act
 * on it in turn, and the best layout is kept apart from it.
 */
#include "optimizer/explore.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "collision_detection/collector.hpp"
#include "geometry/broken_invariant.hpp"
#include "util/instance_item.hpp"
#include "io/log.hpp"

namespace pelorin {

namespace {

constexpr float two_pi = 6.2831855f;

float density_percent(const colvane::SPSolution& s, const colvane::SPProblem& p) {
  return colvane::layout_density(s, p.instance->items) * 100.0f;
}

// The copies other than `skip` whose pole centre lies inside `outline`.
std::vector<colvane::PlacedItemKey> copies_inside(const colvane::SPProblem& p, const colvane::SimplePolygon& outline,
                                                  colvane::PlacedItemKey self, colvane::PlacedItemKey skip) {
  // The collision query narrows the search to hazards touching the outline. The pole test then
  // drops copies that merely overlap its edge, so a neighbour counts as covered only when its pole
  // centre is inside.
  colvane::HazardCollector collector;
  p.layout.cde.collect_poly_collisions(outline, collector);
  std::vector<colvane::PlacedItemKey> out;
  collector.for_each([&](colvane::HazardKey, const colvane::HazardEntity& e) {
    if (e.kind != colvane::HazardEntity::Kind::PlacedItem || e.pk == self || e.pk == skip) return;
    const colvane::PlacedItem& other = p.layout.placed_items.at(e.pk);
    if (colvane::point_in_polygon(outline, other.shape->pole.center)) out.push_back(e.pk);
  });
  return out;
}

// Moves the copies whose pole lies inside the moved copy's new outline by
// T(old) * T(new)^-1, each snapped to its own rotations.
void carry_neighbours(OverlapSeparator& sep, colvane::PlacedItemKey moved, colvane::PlacedItemKey other,
                      const colvane::DTransformation& old_d, const colvane::DTransformation& new_d) {
  const colvane::SPProblem& p = sep.problem();
  const colvane::PlacedItem& m = p.layout.placed_items.at(moved);
  // The keys are gathered before anything moves, so carrying one neighbour cannot change which
  // others are chosen in this call.
  const std::vector<colvane::PlacedItemKey> neighbours = copies_inside(p, *m.shape, moved, other);
  // Read from right to left, this undoes the new placement and applies the old one. If the copy
  // went from (5, 5) to (20, 5) unrotated, a neighbour at (21.5, 6.5) goes to (6.5, 6.5), keeping
  // its offset.
  const colvane::Transformation motion = colvane::transformation_multiply(
      colvane::transformation_from_d(old_d), colvane::transformation_inverse(colvane::transformation_from_d(new_d)));
  for (const colvane::PlacedItemKey k : neighbours) {
    const colvane::PlacedItem& n = sep.problem().layout.placed_items.at(k);
    const colvane::Item& item = instance_item(sep.problem(), n.item_id);
    colvane::DTransformation d =
        colvane::decompose(colvane::transformation_multiply(motion, colvane::transformation_from_d(n.d_transf)));
    // Only the angle is snapped and the translation stays, so a neighbour with fixed angles may
    // follow the rigid motion only roughly.
    d.rotation = snap_rotation(d.rotation, item.allowed_rotations);
    sep.move_item(k, d);
  }
}

}  // namespace

float snap_rotation(float theta, const colvane::AllowedRotations& rotations) {
  switch (rotations.kind) {
    case colvane::AllowedRotations::Kind::NoRotation: return 0.0f;
    case colvane::AllowedRotations::Kind::AnyAngle: return theta;
    case colvane::AllowedRotations::Kind::AngleList: break;
  }
  if (rotations.angles.empty()) return 0.0f;
  float best = rotations.angles.front();
  float best_turn = 0.0f;
  bool first = true;
  for (const float a : rotations.angles) {
    // fmod keeps the sign of theta - a, so negative remainders are lifted by a full turn. For
    // theta at -10 degrees, the angle 0 gives a turn of 350 and 270 gives 80, so 270 wins.
    float turn = std::fmod(theta - a, two_pi);
    if (turn < 0.0f) turn += two_pi;
    // A tiny negative remainder plus two_pi can round to two_pi itself. Folding that to 0 treats
    // it as the exact match it nearly is.
    if (turn >= two_pi) turn = 0.0f;
    if (first || turn < best_turn) {
      best = a;
      best_turn = turn;
      first = false;
    }
  }
  return best;
}

float large_item_cutoff(const std::vector<colvane::Item>& items, float share) {
  auto hull = [](const colvane::Item& i) {
    if (!i.shape->surrogate) throw colvane::BrokenInvariant("surrogate not generated");
    return i.shape->surrogate->hull_area;
  };
  float total = 0.0f;
  for (const colvane::Item& i : items) total += static_cast<float>(i.demand) * hull(i);
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hull(items[a]) > hull(items[b]); });
  // With one item of hull area 10 and five copies of area 2, the total is 20. A share of 0.6 sets
  // the limit at 12: the first item reaches 10, the second takes the sum to 20, and the cutoff is
  // 2.
  const float limit = share * total;
  float sum = 0.0f;
  for (const std::size_t i : order) {
    sum += static_cast<float>(items[i].demand) * hull(items[i]);
    if (sum > limit) return hull(items[i]);
  }
  // A cutoff of 0 lets every placed copy pass the >= test in large_copies.
  return 0.0f;
}

void SolutionPool::insert(colvane::SPSolution solution, float loss) {
  // The bisection needs entries_ to be sorted already, which holds because this is the only place
  // that adds to it. A newcomer goes in front of entries with an equal loss.
  const auto pos = std::lower_bound(entries_.begin(), entries_.end(), loss,
                                    [](const std::pair<colvane::SPSolution, float>& e, float l) { return e.second < l; });
  entries_.insert(pos, std::make_pair(std::move(solution), loss));
}

std::size_t SolutionPool::choose_index(std::size_t n, float z, float spread) noexcept {
  // Small |z| is the likeliest under a normal draw, so low-loss entries are favoured. With n = 10,
  // z = -2 and spread 0.25 the share is 0.5 and the index 5. The cap keeps a far-out z from
  // reaching n.
  const float share = std::min(std::fabs(z * spread), 0.999f);
  return static_cast<std::size_t>(std::floor(static_cast<float>(n) * share));
}

namespace detail {

bool too_few_to_disrupt(const OverlapSeparator& sep) {
  if (sep.problem().layout.placed_items.size() >= 2) return false;
  colvane::log::warn(target_explore, "[DSRP] cannot disrupt solution with less than 2 items");
  return true;
}

std::vector<colvane::PlacedItemKey> large_copies(const OverlapSeparator& sep, float large_item_share) {
  const colvane::SPProblem& p = sep.problem();
  // The cutoff comes from the instance's full demand, not from the copies placed so far.
  const float cutoff = large_item_cutoff(p.instance->items, large_item_share);
  std::vector<colvane::PlacedItemKey> out;
  p.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem& pi) {
    if (!pi.shape->surrogate) throw colvane::BrokenInvariant("surrogate not generated");
    if (pi.shape->surrogate->hull_area >= cutoff) out.push_back(k);
  });
  return out;
}

std::vector<colvane::PlacedItemKey> second_candidates(const OverlapSeparator& sep,
                                                      std::span<const colvane::PlacedItemKey> large,
                                                      colvane::PlacedItemKey a) {
  const colvane::SPProblem& p = sep.problem();
  const colvane::SimplePolygon& sa = *p.layout.placed_items.at(a).shape;
  std::vector<colvane::PlacedItemKey> out;
  for (const colvane::PlacedItemKey k : large) {
    if (k == a) continue;
    const colvane::SimplePolygon& sb = *p.layout.placed_items.at(k).shape;
    // The tolerance is 1 % of A's own value. Areas 12 and 12.08 differ by less than 0.12, so they
    // count as equal and the copy is passed over, whatever its diameter.
    const bool area_differs = !colvane::approx_eq(0, sa.area, sb.area, 0.01f * sa.area);
    const bool diameter_differs = !colvane::approx_eq(0, sa.diameter, sb.diameter, 0.01f * sa.diameter);
    if (area_differs && diameter_differs) out.push_back(k);
  }
  // Reached when the large copies are all alike or A is the only one. Small copies qualify here
  // too, so the list is filled whenever a second copy is placed.
  if (out.empty()) {
    p.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) {
      if (k != a) out.push_back(k);
    });
  }
  return out;
}

void disrupt_with_choices(OverlapSeparator& sep, std::span<const colvane::PlacedItemKey> large, std::size_t a_index,
                          const std::vector<colvane::PlacedItemKey>& candidates_b, std::size_t b_index) {
  const colvane::PlacedItemKey a_key = large[a_index];
  const colvane::PlacedItemKey b_key = candidates_b[b_index];
  const colvane::SPProblem& p = sep.problem();
  // Held by value because the moves below alter the layout, while the old transformations are
  // still needed to carry the neighbours.
  const colvane::PlacedItem a = p.layout.placed_items.at(a_key);
  const colvane::PlacedItem b = p.layout.placed_items.at(b_key);
  colvane::log::info(target_explore, "[EXPL] disrupting by swapping two large items (id: {} <-> {})", a.item_id,
                     b.item_id);
  const colvane::Item& item_a = instance_item(p, a.item_id);
  const colvane::Item& item_b = instance_item(p, b.item_id);

  colvane::DTransformation a_new = b.d_transf;
  a_new.rotation = snap_rotation(b.d_transf.rotation, item_a.allowed_rotations);
  colvane::DTransformation b_new = a.d_transf;
  b_new.rotation = snap_rotation(a.d_transf.rotation, item_b.allowed_rotations);

  // Later steps use the keys returned by the moves, not a_key and b_key.
  const colvane::PlacedItemKey a_moved = sep.move_item(a_key, a_new);
  const colvane::PlacedItemKey b_moved = sep.move_item(b_key, b_new);

  // Both swapped copies must be in place first, since neighbours are found under the new outlines.
  // The second call sees the layout left by the first, so a copy carried under B's outline can be
  // carried again.
  carry_neighbours(sep, a_moved, b_moved, a.d_transf, a_new);
  carry_neighbours(sep, b_moved, a_moved, b.d_transf, b_new);
}

}  // namespace detail

ExplorationResult exploration_phase(OverlapSeparator& sep, const ExplorationConfig& config, const Terminator& terminator) {
  // The starting layout is taken as the best without a test, so the caller must supply a feasible
  // one.
  colvane::SPSolution best = sep.problem().save();
  float best_width = best.strip.width;
  colvane::log::info(target_explore, "[EXPL] starting optimization with initial width: {:.3f} ({:.3f}%)", best_width,
                     density_percent(best, sep.problem()));
  SolutionPool pool;

  while (!terminator.is_over()) {
    SeparationResult r = sep.separate(terminator);
    if (r.loss == 0.0f) {
      const float width = r.solution.strip.width;
      // Success at the starting width is no improvement, so best stays as it is, but the strip is
      // still narrowed below.
      if (width < best_width) {
        colvane::log::info(target_explore, "[EXPL] feasible solution found! (width: {:.3f}, dens: {:.3f}%)", width,
                           density_percent(r.solution, sep.problem()));
        best = std::move(r.solution);
        best_width = width;
      }
      const float current = sep.problem().strip.width;
      // Each cut is relative to the current width: a step of 0.01 takes 100 to 99, then to 98.01.
      const float next = current * (1.0f - config.shrink_step);
      colvane::log::info(target_explore, "[EXPL] shrinking strip by {}%: {:.3f} -> {:.3f}", config.shrink_step * 100.0f,
                         current, next);
      sep.change_strip_width(next);
      // The pooled layouts belong to the width just solved. Dropping them also restarts the count
      // of failed attempts.
      pool.clear();
    } else {
      colvane::log::info(target_explore, "[EXPL] unable to reach feasibility (width: {:.3f}, dens: {:.3f}%, min loss: {:.3f})",
                         r.solution.strip.width, density_percent(r.solution, sep.problem()), r.loss);
      pool.insert(std::move(r.solution), r.loss);
      // The pool size doubles as the number of failures since the last success. Without a limit,
      // only the terminator ends the loop.
      if (config.failed_attempt_limit && pool.size() >= *config.failed_attempt_limit) {
        colvane::log::info(target_explore, "[EXPL] max consecutive failed attempts ({}), terminating",
                           *config.failed_attempt_limit);
        break;
      }
      // The pool holds at least the layout just inserted, so the index drawn is valid.
      const float z = sep.rng().standard_normal();
      const std::size_t index = SolutionPool::choose_index(pool.size(), z, config.pool_spread);
      colvane::log::info(target_explore, "[EXPL] starting solution {}/{} selected from solution pool (l: {}) to disrupt",
                         index, pool.size(), pool[index].second);
      // The entry stays in the pool after loading and can be drawn again, with a different
      // disruption.
      sep.load(pool[index].first);
      disrupt_solution(sep, config.large_item_share, sep.rng());
    }
  }
  colvane::log::info(target_explore, "[EXPL] finished, best feasible solution: width: {:.3f} ({:.3f}%)", best_width,
                     density_percent(best, sep.problem()));
  return ExplorationResult{std::move(best)};
}

}  // namespace pelorin
