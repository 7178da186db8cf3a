/*
 * Repeatedly cuts a fraction r off the best width, has the separator work the overlaps out, and
 * keeps the outcome only when its loss is exactly zero. Each attempt restarts from the best
 * layout, so a failed one leaves nothing behind but a higher k.
 */
#include "optimizer/compress.hpp"

#include <cmath>

#include "io/log.hpp"

namespace pelorin {

float compression_ratio(const CompressionConfig& config, std::chrono::nanoseconds elapsed, unsigned k) {
  if (config.shrink_schedule.kind == 0) {
    // Halfway through the time limit, a start of 0.02 and an end of 0.01 give 0.015.
    const float e = std::chrono::duration<float>(elapsed).count();
    const float limit = std::chrono::duration<float>(config.time_limit).count();
    return config.shrink_start + (e / limit) * (config.shrink_end - config.shrink_start);
  }
  return config.shrink_start * std::pow(config.shrink_schedule.parameter, static_cast<float>(k));
}

colvane::SPSolution compression_phase(OverlapSeparator& sep, const CompressionConfig& config,
                                      colvane::SPSolution best, const Terminator& terminator) {
  const auto& items = sep.problem().instance->items;
  const float start_density = colvane::layout_density(best, items);
  unsigned k = 0;
  while (!terminator.is_over()) {
    const float r = compression_ratio(config, terminator.now() - terminator.start(), k);
    // With a falling time-linear schedule, this also ends the loop once elapsed time passes
    // time_limit.
    if (r < config.shrink_end) break;
    const float best_width = best.strip.width;
    // The cut position is drawn over the old width, before the strip is narrowed.
    sep.change_strip_width_and_load_then_shrink(
        best, (1.0f - r) * best_width, [best_width](Xoshiro256pp& rng) { return rng.uniform_float(0.0f, best_width); });
    SeparationResult result = sep.separate(terminator);
    if (result.loss == 0.0f) {
      colvane::log::info(target_compress, "[CMPR] success at {:.3f}% ({:.3f} | {:.3f}%)", r * 100.0f,
                         result.solution.strip.width, colvane::layout_density(result.solution, items) * 100.0f);
      best = std::move(result.solution);
    } else {
      colvane::log::info(target_compress, "[CMPR] failed at {:.3f}%", r * 100.0f);
      // A success does not reset k, so a decaying ratio never grows back.
      ++k;
    }
  }
  const float end_density = colvane::layout_density(best, items);
  colvane::log::info(target_compress, "[CMPR] finished, compressed from {:.3f}% to {:.3f}% (+{:.3f}%)",
                     start_density * 100.0f, end_density * 100.0f, (end_density - start_density) * 100.0f);
  return best;
}

}  // namespace pelorin
