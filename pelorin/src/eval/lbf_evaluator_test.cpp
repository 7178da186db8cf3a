/*
 * Places squares in a 10 × 4 container and checks the evaluator's value, its rejections, its
 * precondition and its memory use. The helpers supply an outline, an item with its surrogate, an
 * engine that starts with only the exterior hazard, and a transformation. Engine and item are
 * named locals in the tests because the evaluator keeps pointers to both.
 */
#include "eval/lbf_evaluator.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "test_support/allocation_counter.hpp"

namespace pelorin {
namespace {

using namespace colvane;

SharedPolygon container_rect(float w, float h) {
  return std::make_shared<const SimplePolygon>(polygon_from_rect(Rect{0, 0, w, h}));
}

// Centred on the origin, so the translation is also the placed centre: side 1 at (2, 1) reaches x
// 2.5 and y 1.5. The surrogate is generated here because evaluate throws without one.
SimplePolygon item_square(float side) {
  const float s = side / 2;
  SimplePolygon p = SimplePolygon::create({{-s, -s}, {s, -s}, {s, s}, {-s, s}}).value();
  if (!generate_surrogate(p, standard_sp_surrogate_config)) throw std::runtime_error("surrogate");
  return p;
}

CDEngine engine_for(const SharedPolygon& c) {
  return CDEngine::create(c->bbox, {Hazard{HazardEntity::exterior(), c, false}}, CDEConfig{});
}

DTransformation at(float x, float y, float r = 0.0f) {
  DTransformation d;
  d.tx = x;
  d.ty = y;
  d.rotation = r;
  return d;
}

TEST(LbfEvaluator, FreePlacementsAreClearWithTheLeftBottomValue) {
  const SharedPolygon c = container_rect(10, 4);
  CDEngine cde = engine_for(c);
  const SimplePolygon sq = item_square(1.0f);
  LbfEvaluator ev(cde, sq);
  const SampleEval e = ev.evaluate(at(2.0f, 1.0f));
  ASSERT_TRUE(e.is_clear());
  // x max 2.5 + pole x 2, y max 1.5 + pole y 1.
  EXPECT_EQ(e.value, 10.0f * (2.5f + 2.0f) + (1.5f + 1.0f));
  EXPECT_EQ(ev.n_evals(), 1u);
  // Further left is better than further down.
  EXPECT_EQ(compare(ev.evaluate(at(1.0f, 3.0f)), ev.evaluate(at(2.0f, 1.0f))), EvalOrdering::Less);
}

TEST(LbfEvaluator, CollisionsWithTheExteriorOrAPlacedCopyAreInvalid) {
  const SharedPolygon c = container_rect(10, 4);
  CDEngine cde = engine_for(c);
  const SimplePolygon sq = item_square(1.0f);
  auto placed = std::make_shared<const SimplePolygon>(
      transformed_clone(sq, transformation_from_d(at(5.0f, 2.0f))));
  cde.register_hazard(Hazard{HazardEntity::placed_item(0, at(5.0f, 2.0f), PlacedItemKey{1, 1}), placed, true});
  LbfEvaluator ev(cde, sq);
  EXPECT_TRUE(ev.evaluate(at(5.0f, 2.0f)).is_invalid());   // on top: the surrogate test
  // The candidate starts at x 5.4 and the placed copy ends at 5.5, an overlap of 0.1.
  EXPECT_TRUE(ev.evaluate(at(5.9f, 2.0f)).is_invalid());   // edges cross, pole free
  EXPECT_TRUE(ev.evaluate(at(0.2f, 2.0f)).is_invalid());   // sticks out left
  EXPECT_TRUE(ev.evaluate(at(20.0f, 2.0f)).is_invalid());  // outside the tree's area
  // Here the candidate starts at x 5.51, which leaves a gap of 0.01.
  EXPECT_TRUE(ev.evaluate(at(6.01f, 2.0f)).is_clear());
}

TEST(LbfEvaluator, MissingSurrogateIsABrokenInvariant) {
  const SharedPolygon c = container_rect(10, 4);
  CDEngine cde = engine_for(c);
  // generate_surrogate is left out on purpose; evaluate meets the unset surrogate before it asks
  // the engine anything.
  const SimplePolygon bare = SimplePolygon::create({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}).value();
  LbfEvaluator ev(cde, bare);
  try {
    ev.evaluate(at(5, 2));
    FAIL();
  } catch (const BrokenInvariant& e) {
    EXPECT_STREQ(e.what(), "surrogate not generated");
  }
}

TEST(LbfEvaluator, EvaluationAllocatesNothingAfterWarmUp) {
  const SharedPolygon c = container_rect(10, 4);
  CDEngine cde = engine_for(c);
  const SimplePolygon sq = item_square(1.0f);
  LbfEvaluator ev(cde, sq);
  // One evaluation before the scope opens keeps first-use growth out of the count.
  ev.evaluate(at(5, 2));
  colvane::test::AllocationScope scope;
  // x runs from 0 to 9.95 while the square turns, so both rejected and free placements are
  // counted.
  for (int i = 0; i < 200; ++i) ev.evaluate(at(0.05f * static_cast<float>(i), 2.0f, 0.01f * static_cast<float>(i)));
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace pelorin
