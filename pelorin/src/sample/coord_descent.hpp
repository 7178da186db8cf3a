#pragma once
// Randomized coordinate descent that polishes one sample.
//
// Each step evaluates the two candidates one step away from the current
// placement along the current axis (horizontal, vertical, diagonal,
// anti-diagonal, or rotation), each with the current evaluation as bound.
// The better one (the second only when strictly better) replaces the current
// sample unless it is worse. A strict improvement grows the axis's step by
// 1.1 and keeps the axis; otherwise the step shrinks by 0.5 and a new axis is
// drawn. Diagonal axes scale both translation steps by the square root of the
// factor. The descent stops once both translation steps are below their limit
// and (when rotation is searched) the rotation step is below its limit.
//
// Axes are drawn uniformly from [0, 4), or [0, 6) when rotation is searched:
// 0 horizontal, 1 vertical, 2 diagonal, 3 anti-diagonal, 4 and 5 rotation
// (so rotation comes up with probability 1/3).
//
// An evaluator is anything with `SampleEval evaluate(const DTransformation&,
// const SampleEval& bound)`. Nothing here allocates.
#include <cmath>
#include <cstdint>

#include "eval/sample_eval.hpp"
#include "geometry/broken_invariant.hpp"

namespace pelorin {

struct DescentSteps {
  float translation_init = 0.0f;
  float translation_limit = 0.0f;
  float rotation_init = 0.0f;
  float rotation_limit = 0.0f;
};

class CoordinateDescent {
 public:
  enum class Axis : std::uint8_t { Horizontal, Vertical, Diagonal, AntiDiagonal, Rotation };

  CoordinateDescent(const Sample& start, const DescentSteps& steps, bool search_rotation) noexcept
      : current_(start),
        step_x_(steps.translation_init),
        step_y_(steps.translation_init),
        step_r_(steps.rotation_init),
        translation_limit_(steps.translation_limit),
        rotation_limit_(steps.rotation_limit),
        search_rotation_(search_rotation) {}

  // The whole descent: draws the first axis, steps until the stop rule holds.
  template <class Evaluator, class Rng>
  static Sample run(const Sample& start, Evaluator& evaluator, const DescentSteps& steps, bool search_rotation,
                    Rng& rng) {
    CoordinateDescent d(start, steps, search_rotation);
    d.draw_axis(rng);
    while (!d.finished()) d.step(evaluator, rng);
    return d.current();
  }

  bool finished() const noexcept {
    return step_x_ < translation_limit_ && step_y_ < translation_limit_ &&
           (!search_rotation_ || step_r_ < rotation_limit_);
  }

  template <class Rng>
  void draw_axis(Rng& rng) {
    const std::uint64_t k = rng.uniform_index(search_rotation_ ? 6 : 4);
    axis_ = k >= 4 ? Axis::Rotation : static_cast<Axis>(k);
  }

  // One step on the current axis.
  template <class Evaluator, class Rng>
  void step(Evaluator& evaluator, Rng& rng) {
    colvane::DTransformation c1 = current_.d_transf;
    colvane::DTransformation c2 = current_.d_transf;
    switch (axis_) {
      case Axis::Horizontal:
        c1.tx = c1.tx + step_x_;
        c2.tx = c2.tx - step_x_;
        break;
      case Axis::Vertical:
        c1.ty = c1.ty + step_y_;
        c2.ty = c2.ty - step_y_;
        break;
      case Axis::Diagonal:
        c1.tx = c1.tx + step_x_;
        c1.ty = c1.ty + step_y_;
        c2.tx = c2.tx - step_x_;
        c2.ty = c2.ty - step_y_;
        break;
      case Axis::AntiDiagonal:
        c1.tx = c1.tx - step_x_;
        c1.ty = c1.ty + step_y_;
        c2.tx = c2.tx + step_x_;
        c2.ty = c2.ty - step_y_;
        break;
      case Axis::Rotation:
        c1.rotation = c1.rotation + step_r_;
        c2.rotation = c2.rotation - step_r_;
        break;
    }

    // A candidate is usable when its components are finite numbers.
    const bool use1 = usable(c1);
    const bool use2 = usable(c2);
    if (!use1 && !use2) throw colvane::BrokenInvariant("At least one candidate should be present");
    Sample best;
    if (use1) {
      best = Sample{c1, evaluator.evaluate(c1, current_.eval)};
      if (use2) {
        const Sample s2{c2, evaluator.evaluate(c2, current_.eval)};
        if (strictly_better(s2.eval, best.eval)) best = s2;
      }
    } else {
      best = Sample{c2, evaluator.evaluate(c2, current_.eval)};
    }

    const EvalOrdering ord = compare(best.eval, current_.eval);
    if (ord != EvalOrdering::Greater) current_ = best;
    const bool improved = ord == EvalOrdering::Less;
    const float factor = improved ? 1.1f : 0.5f;
    switch (axis_) {
      case Axis::Horizontal: step_x_ = step_x_ * factor; break;
      case Axis::Vertical: step_y_ = step_y_ * factor; break;
      case Axis::Diagonal:
      case Axis::AntiDiagonal: {
        const float f = std::sqrt(factor);
        step_x_ = step_x_ * f;
        step_y_ = step_y_ * f;
        break;
      }
      case Axis::Rotation: step_r_ = step_r_ * factor; break;
    }
    if (!improved) draw_axis(rng);
  }

  const Sample& current() const noexcept { return current_; }
  Axis axis() const noexcept { return axis_; }
  float step_x() const noexcept { return step_x_; }
  float step_y() const noexcept { return step_y_; }
  float step_r() const noexcept { return step_r_; }

 private:
  static bool usable(const colvane::DTransformation& d) noexcept {
    return std::isfinite(d.tx) && std::isfinite(d.ty) && std::isfinite(d.rotation);
  }

  Sample current_;
  float step_x_;
  float step_y_;
  float step_r_;
  float translation_limit_;
  float rotation_limit_;
  bool search_rotation_;
  Axis axis_ = Axis::Horizontal;
};

}  // namespace pelorin
