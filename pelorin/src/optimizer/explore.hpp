#pragma once
// The exploration phase: shrink the strip while the overlap separator can
// make the layout feasible; keep failed attempts in a pool sorted by loss and
// restart from a disrupted pool entry. Log target pelorin::optimizer::explore.
//
// Disruption swaps two large copies A and B (A uniformly among the large
// copies; B uniformly among the large copies whose area and diameter both
// differ from A's by more than 1 %, else among all other copies), snapping
// each one's new rotation to its own allowed rotations, and carries the copies
// whose pole centre lies inside a swapped copy's new outline along by the
// rigid motion T(old) * T(new)^-1.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "optimizer/optimizer_config.hpp"
#include "optimizer/separator.hpp"
#include "optimizer/terminator.hpp"

namespace pelorin {

inline constexpr std::string_view target_explore = "pelorin::optimizer::explore";

// The angle of `rotations` met first when turning back from theta: for a
// list, the entry with the least (theta - angle) mod 2 pi in [0, 2 pi), the
// first one winning ties; 0 for NoRotation; theta itself for AnyAngle.
float snap_rotation(float theta, const colvane::AllowedRotations& rotations);

// The hull area at or above which an item counts as large: walking the items
// by hull area, largest first, the hull area of the item whose demand x hull
// area first takes the running sum above share x the total; 0 when none does.
float large_item_cutoff(const std::vector<colvane::Item>& items, float share);

// The pool of infeasible layouts, sorted by ascending loss.
class SolutionPool {
 public:
  // After smaller losses, at the place of an equal one (a bisection).
  void insert(colvane::SPSolution solution, float loss);
  void clear() noexcept { entries_.clear(); }
  std::size_t size() const noexcept { return entries_.size(); }
  const std::pair<colvane::SPSolution, float>& operator[](std::size_t i) const { return entries_[i]; }
  // The index drawn from z: floor(n * min(|z * spread|, 0.999)).
  static std::size_t choose_index(std::size_t n, float z, float spread) noexcept;

 private:
  std::vector<std::pair<colvane::SPSolution, float>> entries_;
};

// What a disruption draws: uniform_index(n).
template <class Rng>
void disrupt_solution(OverlapSeparator& sep, float large_item_share, Rng& rng);

struct ExplorationResult {
  colvane::SPSolution best;  // the last (narrowest) feasible layout
};

// Runs until the terminator is over (tested before every separation) or the
// failed-attempt limit is reached.
ExplorationResult exploration_phase(OverlapSeparator& sep, const ExplorationConfig& config, const Terminator& terminator);

// ---------------------------------------------------------------------------

namespace detail {
void disrupt_with_choices(OverlapSeparator& sep, std::span<const colvane::PlacedItemKey> large,
                          std::size_t a_index, const std::vector<colvane::PlacedItemKey>& candidates_b,
                          std::size_t b_index);
std::vector<colvane::PlacedItemKey> large_copies(const OverlapSeparator& sep, float large_item_share);
std::vector<colvane::PlacedItemKey> second_candidates(const OverlapSeparator& sep,
                                                      std::span<const colvane::PlacedItemKey> large,
                                                      colvane::PlacedItemKey a);
bool too_few_to_disrupt(const OverlapSeparator& sep);
}  // namespace detail

template <class Rng>
void disrupt_solution(OverlapSeparator& sep, float large_item_share, Rng& rng) {
  if (detail::too_few_to_disrupt(sep)) return;
  const std::vector<colvane::PlacedItemKey> large = detail::large_copies(sep, large_item_share);
  if (large.empty()) throw colvane::BrokenInvariant("[DSRP] failed to choose first item");
  const auto a_index = static_cast<std::size_t>(rng.uniform_index(large.size()));
  const std::vector<colvane::PlacedItemKey> candidates = detail::second_candidates(sep, large, large[a_index]);
  if (candidates.empty()) throw colvane::BrokenInvariant("[EXPL] failed to choose second item for disruption");
  const auto b_index = static_cast<std::size_t>(rng.uniform_index(candidates.size()));
  detail::disrupt_with_choices(sep, large, a_index, candidates, b_index);
}

}  // namespace pelorin
