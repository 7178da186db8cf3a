#pragma once
// The bookkeeping of the overlap separator's main loop, apart from what an
// iteration does, so that it can be checked over scripted losses.
//
//   min_loss = the starting loss; strikes = 0
//   while strikes < max_strikes:
//     stop if the deadline has passed (the only time test: a strike, once
//       begun, runs to its end)
//     strike_start = the current loss; no_gain = 0
//     while no_gain < iterations_without_gain:
//       loss = one iteration
//       loss == 0:          feasible, keep it as the result and return at once
//       loss < min_loss:    a new best; it resets no_gain only when below
//                           0.98 * min_loss (more than 2 % better)
//       otherwise:          no_gain += 1
//       update the weights
//     strikes += 1 when min_loss >= 0.98 * strike_start, else strikes = 0
//     reload the best
//
// Ops must provide:
//   bool deadline_passed();        float current_loss();
//   float iterate();               (runs one parallel step, answers the new loss)
//   void on_feasible(strikes, n_iter, loss);
//   void on_improved(strikes, n_iter, loss);   (save the best)
//   void update_weights();         void reload_best();
#include <cstddef>

namespace pelorin {

struct SeparationLoopResult {
  float min_loss = 0.0f;
  bool feasible = false;
  std::size_t strikes = 0;
  std::size_t iterations = 0;
};

template <class Ops>
SeparationLoopResult run_separation_loop(Ops& ops, std::size_t max_strikes, std::size_t iterations_without_gain) {
  SeparationLoopResult r;
  r.min_loss = ops.current_loss();
  std::size_t strikes = 0;
  std::size_t n_iter = 0;
  while (strikes < max_strikes) {
    if (ops.deadline_passed()) break;
    const float strike_start = ops.current_loss();
    std::size_t no_gain = 0;
    while (no_gain < iterations_without_gain) {
      const float loss = ops.iterate();
      if (loss == 0.0f) {
        ops.on_feasible(strikes, n_iter, loss);
        r.min_loss = loss;
        r.feasible = true;
        r.strikes = strikes;
        r.iterations = n_iter + 1;
        return r;
      }
      if (loss < r.min_loss) {
        ops.on_improved(strikes, n_iter, loss);
        if (loss < 0.98f * r.min_loss) no_gain = 0;
        r.min_loss = loss;
      } else {
        ++no_gain;
      }
      ops.update_weights();
      ++n_iter;
    }
    if (r.min_loss >= 0.98f * strike_start) {
      ++strikes;
    } else {
      strikes = 0;
    }
    ops.reload_best();
  }
  r.strikes = strikes;
  r.iterations = n_iter;
  return r;
}

}  // namespace pelorin
