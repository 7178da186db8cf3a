#include "optimizer/separator.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision_detection/dump.hpp"
#include "io/capture_sink_for_tests.hpp"
#include "testing/fixtures.hpp"
#include "testing/layout_check.hpp"

namespace pelorin {
namespace {

using namespace std::chrono_literals;
using test::at;

std::vector<colvane::PlacedItem> placed(const colvane::SPProblem& p) {
  std::vector<colvane::PlacedItem> out;
  p.for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& pi) { out.push_back(pi); });
  return out;
}

std::vector<colvane::PlacedItemKey> keys_of(const colvane::SPProblem& p) {
  std::vector<colvane::PlacedItemKey> out;
  p.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem&) { out.push_back(k); });
  return out;
}

std::vector<std::string> separator_lines(const colvane::test::CaptureSink& sink) {
  std::vector<std::string> out;
  for (const auto& r : sink.records()) {
    if (r.target == target_separator) out.push_back(r.message);
  }
  return out;
}

std::shared_ptr<const colvane::Clock> fake_clock(std::chrono::nanoseconds step = 1ms) {
  return std::make_shared<const colvane::FakeClock>(step);
}

TEST(OverlapSeparator, LayoutWithoutOverlapReturnsAtOnce) {
  auto clock = fake_clock();
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(2, 2, 3)}, 10.0f, 20.0f), clock);
  p.place_item(0, at(2, 2));
  p.place_item(0, at(6, 2));
  p.place_item(0, at(10, 2));
  const auto before = placed(p);
  const auto keys_before = keys_of(p);
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  OverlapSeparator sep(std::move(p), Xoshiro256pp(1), SeparatorConfig{});
  const SeparationResult r = sep.separate(Terminator(clock, 10s));
  EXPECT_EQ(r.loss, 0.0f);
  EXPECT_EQ(keys_of(sep.problem()), keys_before);
  const auto after = placed(sep.problem());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].d_transf, before[i].d_transf);
  EXPECT_EQ(separator_lines(capture.sink()),
            (std::vector<std::string>{"[SEP] separating at width: 20.000 and loss: 0 ", "[SEP] [s:0,i:0] (S)  min_l: 0"}));
}

colvane::SPProblem overlapping_problem(std::shared_ptr<const colvane::Clock> clock) {
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(2, 2, 2), test::l_item(3, 3, 1, 1)}, 10.0f, 20.0f), clock);
  p.place_item(0, at(2, 2));
  p.place_item(0, at(3, 2.5f));
  p.place_item(1, at(3.5f, 3));
  return p;
}

TEST(OverlapSeparator, WithoutIterationsTheResultIsTheInputAfterTheStrikes) {
  auto clock = fake_clock();
  auto p = overlapping_problem(clock);
  const auto before = placed(p);
  SeparatorConfig cfg;
  cfg.iterations_without_gain = 0;
  OverlapSeparator sep(std::move(p), Xoshiro256pp(2), cfg);
  const float start_loss = sep.tracker().total_overlap();
  ASSERT_GT(start_loss, 0.0f);
  const SeparationResult r = sep.separate(Terminator(clock, 10s));
  EXPECT_EQ(r.loss, start_loss);
  const auto after = placed(sep.problem());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].d_transf, before[i].d_transf);
}

TEST(OverlapSeparator, APassedDeadlineStopsBeforeTheFirstStrike) {
  auto clock = fake_clock(1s);
  auto p = overlapping_problem(clock);
  const auto before = placed(p);
  OverlapSeparator sep(std::move(p), Xoshiro256pp(2), SeparatorConfig{});
  const Terminator t(clock, 500ms);  // over at the first test
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  const SeparationResult r = sep.separate(t);
  EXPECT_GT(r.loss, 0.0f);
  const auto after = placed(sep.problem());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].d_transf, before[i].d_transf);
  const auto lines = separator_lines(capture.sink());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("[SEP] finished, evals/s: 0 K, evals/move: 0, moves/s: 0, iter/s: 0, #workers: 3, total ", 0), 0u)
      << lines[1];
}

TEST(OverlapSeparator, ADeadlinePassingDuringAStrikeEndsSeparateOnlyWhenThatStrikeEnds) {
  // Two 6 x 6 squares never fit side by side in an 8 x 10 strip, so no
  // iteration is feasible and every strike runs its iterations without gain.
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(6, 6, 2)}, 10.0f, 8.0f), fake_clock());
  p.place_item(0, at(3, 3));
  p.place_item(0, at(4, 4));
  SeparatorConfig cfg;
  cfg.strikes = 10;
  cfg.iterations_without_gain = 4;
  OverlapSeparator sep(std::move(p), Xoshiro256pp(3), cfg);

  // The deadline's own clock moves 1 s per read: read 0 sets the deadline at
  // 2.5 s, separate's start reads 1 s, the first strike's test 2 s (before the
  // deadline), the second strike's test 3 s (past it), the last line 4 s.
  const auto clock = std::make_shared<const colvane::FakeClock>(1s);
  const Terminator t(clock, 2500ms);
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  const SeparationResult r = sep.separate(t);
  EXPECT_GT(r.loss, 0.0f);
  EXPECT_EQ(clock->reads(), 5);  // no third strike test: the loop ended at the second

  // The strike begun before the deadline ran all of its iterations (at least
  // iterations_without_gain = 4 over 3 s), not one iteration and a stop.
  const auto lines = separator_lines(capture.sink());
  ASSERT_FALSE(lines.empty());
  const std::string& finished = lines.back();
  const auto at_iter = finished.find("iter/s: ");
  ASSERT_NE(at_iter, std::string::npos) << finished;
  EXPECT_GE(std::stol(finished.substr(at_iter + 8)), 1L) << finished;
  EXPECT_NE(finished.find("total 3.000s"), std::string::npos) << finished;
}

TEST(OverlapSeparator, DebugLevelSeparatorWritesNothing) {
  auto clock = fake_clock();
  auto p = overlapping_problem(clock);
  SeparatorConfig cfg;
  cfg.log_level = 4;
  cfg.strikes = 1;
  cfg.iterations_without_gain = 2;
  OverlapSeparator sep(std::move(p), Xoshiro256pp(2), cfg);
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  sep.separate(Terminator(clock, 10s));
  EXPECT_TRUE(separator_lines(capture.sink()).empty());
}

TEST(OverlapSeparator, ShrinkWithTheDefaultSplitMovesExactlyTheRightHalf) {
  auto clock = fake_clock();
  auto p = colvane::SPProblem::create(test::make_instance({test::rect_item(2, 2, 4), test::l_item(6, 2, 1, 1)}, 10.0f, 20.0f), clock);
  p.place_item(0, at(3, 2));      // left
  p.place_item(0, at(12, 2));     // right
  p.place_item(0, at(10.5f, 6));  // centroid right of 10
  p.place_item(0, at(9.5f, 6));   // straddles the middle, centroid left
  // An L whose reference point is right of the middle but whose centroid is left of it.
  p.place_item(1, at(10.2f, 9.0f, 0.0f));
  OverlapSeparator sep(std::move(p), Xoshiro256pp(3), SeparatorConfig{});
  std::vector<float> centroid_x;
  for (const auto& pi : placed(sep.problem())) centroid_x.push_back(colvane::polygon_centroid(*pi.shape).x);
  const auto before = placed(sep.problem());
  sep.change_strip_width(17.0f);
  const auto after = placed(sep.problem());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(sep.problem().strip.width, 17.0f);
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    if (centroid_x[i] > 10.0f) {
      EXPECT_FLOAT_EQ(after[i].d_transf.tx, before[i].d_transf.tx - 3.0f);
    } else {
      EXPECT_EQ(after[i].d_transf, before[i].d_transf);
    }
  }
  // Weights are back to 1, and the workers follow the new width.
  for (const auto& e : sep.tracker().pair_entries()) EXPECT_EQ(e.weight, 1.0f);
}

TEST(OverlapSeparator, LoadTakesTheTrackerOrResetsTheWeights) {
  auto clock = fake_clock();
  OverlapSeparator sep(overlapping_problem(clock), Xoshiro256pp(4), SeparatorConfig{});
  const colvane::SPSolution saved = sep.problem().save();
  CollisionTracker weighted = sep.tracker();
  for (auto& e : weighted.pair_entries()) e.weight = 3.0f;
  const auto keys = keys_of(sep.problem());
  sep.move_item(keys[2], at(15, 5));
  sep.load(saved, &weighted);
  EXPECT_EQ(keys_of(sep.problem()), keys);
  for (const auto& e : sep.tracker().pair_entries()) EXPECT_EQ(e.weight, 3.0f);
  sep.load(saved);
  for (const auto& e : sep.tracker().pair_entries()) EXPECT_EQ(e.weight, 1.0f);
  EXPECT_EQ(sep.tracker().total_overlap(), weighted.total_overlap());
}

std::shared_ptr<const colvane::StripInstance> twenty_copies() {
  return test::make_instance({test::rect_item(2.0f, 1.5f, 6, std::nullopt), test::l_item(2.5f, 2.5f, 1.0f, 5),
                              test::triangle_item(2.0f, 2.0f, 5), test::rect_item(1.0f, 1.0f, 4, std::vector<float>{0.0f, 90.0f})},
                             8.0f, 8.5f);
}

std::vector<colvane::PlacedItem> separate_twenty(std::size_t pool_threads) {
  auto clock = fake_clock(100us);
  auto p = colvane::SPProblem::create(twenty_copies(), clock);
  // Everything piled up in a heap at the left end of a wide strip.
  Xoshiro256pp placer(5);
  for (std::size_t item = 0; item < p.instance->items.size(); ++item) {
    while (p.remaining_demand[item] > 0) {
      p.place_item(item, at(placer.uniform_float(1.5f, 7.0f), placer.uniform_float(1.5f, 6.5f),
                            item == 3 ? 0.0f : placer.uniform_float(0.0f, 6.0f)));
    }
  }
  SeparatorConfig cfg;
  cfg.strikes = 3;
  cfg.iterations_without_gain = 50;
  OverlapSeparator sep(std::move(p), Xoshiro256pp(11), cfg, pool_threads);
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  EXPECT_GT(sep.tracker().total_overlap(), 0.0f);
  const SeparationResult r = sep.separate(Terminator(clock, 3600s));
  EXPECT_EQ(r.loss, 0.0f);
  EXPECT_EQ(test::layout_collisions(sep.problem().layout), std::vector<std::string>{});
  return placed(sep.problem());
}

TEST(OverlapSeparator, SeededSeparationIsFeasibleAndIndependentOfThreads) {
  // Two threads for the three workers hand workers from thread to thread
  // between their moves; three give each its own.
  const auto one = separate_twenty(1);
  ASSERT_EQ(one.size(), 20u);
  for (const std::size_t threads : {std::size_t{2}, std::size_t{3}}) {
    const auto other = separate_twenty(threads);
    ASSERT_EQ(other.size(), one.size()) << threads << " threads";
    for (std::size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(one[i].item_id, other[i].item_id) << threads << " threads, " << i;
      EXPECT_EQ(one[i].d_transf, other[i].d_transf) << threads << " threads, " << i;
    }
  }
}

// The twenty copies strewn over the strip (seed 5) under a separator that
// gives up soon: where the tests of compression's restart begin.
OverlapSeparator strewn_twenty(std::shared_ptr<const colvane::Clock> clock) {
  auto p = colvane::SPProblem::create(twenty_copies(), std::move(clock));
  Xoshiro256pp placer(5);
  for (std::size_t item = 0; item < p.instance->items.size(); ++item) {
    while (p.remaining_demand[item] > 0) p.place_item(item, at(placer.uniform_float(1.0f, 8.0f), placer.uniform_float(1.5f, 6.5f)));
  }
  SeparatorConfig cfg;
  cfg.strikes = 1;
  cfg.iterations_without_gain = 4;
  return OverlapSeparator(std::move(p), Xoshiro256pp(11), cfg, 1);
}

// Compression's restart: back to the best width and layout, then a shrink.
TEST(OverlapSeparator, ChangeAndLoadInOneStepSeparatesLikeTheTwoSteps) {
  struct Run {
    std::vector<colvane::PlacedItem> placed;
    float loss_after_load;
    float loss;
    float next_draw;
  };
  const auto run = [](bool one_step) {
    auto clock = fake_clock(100us);
    OverlapSeparator sep = strewn_twenty(clock);
    const colvane::SPSolution best = sep.problem().save();
    sep.change_strip_width(7.0f);
    for (auto& e : sep.tracker().pair_entries()) e.weight = 2.0f;
    if (one_step) {
      sep.change_strip_width_and_load(best);
    } else {
      sep.change_strip_width(best.strip.width);
      sep.load(best);
    }
    for (const auto& e : sep.tracker().pair_entries()) EXPECT_EQ(e.weight, 1.0f);
    const float loss_after_load = sep.tracker().total_overlap();
    sep.change_strip_width(7.5f, 4.0f);
    const SeparationResult r = sep.separate(Terminator(clock, 3600s));
    return Run{placed(sep.problem()), loss_after_load, r.loss, sep.rng().uniform_float(0.0f, 1.0f)};
  };
  const Run two = run(false);
  const Run one = run(true);
  EXPECT_GT(two.loss_after_load, 0.0f);
  EXPECT_EQ(one.loss_after_load, two.loss_after_load);
  EXPECT_EQ(one.loss, two.loss);
  EXPECT_EQ(one.next_draw, two.next_draw);
  ASSERT_EQ(one.placed.size(), two.placed.size());
  for (std::size_t i = 0; i < one.placed.size(); ++i) EXPECT_EQ(one.placed[i].d_transf, two.placed[i].d_transf) << i;
}

// Everything a worker or the master carries into the next separation, as
// text: copies (keys and transformations), engine tree and hazard slots,
// tracker entries and generator state.
std::string state_text(const colvane::SPProblem& p, const CollisionTracker& t, const Xoshiro256pp& rng) {
  std::string out = fmt::format("width {}\n", p.strip.width);
  p.for_each_placed_item([&](colvane::PlacedItemKey k, const colvane::PlacedItem& pi) {
    out += fmt::format("copy {}v{} item {} at {} {} {}\n", k.index, k.version, pi.item_id, pi.d_transf.tx,
                       pi.d_transf.ty, pi.d_transf.rotation);
  });
  out += colvane::dump_tree(p.layout.cde.quadtree());
  out += colvane::dump_slot_map(p.layout.cde.hazards());
  for (const OverlapEntry& e : t.container_entries()) out += fmt::format("c {} {}\n", e.overlap, e.weight);
  for (const OverlapEntry& e : t.pair_entries()) out += fmt::format("p {} {}\n", e.overlap, e.weight);
  for (const std::uint64_t word : rng.state()) out += fmt::format("rng {}\n", word);
  return out;
}

// Compression's restart: back to the best width and layout, then a shrink
// with a drawn split. Done in one step, the master, its tracker and every
// worker end up as after the separate steps, and separate alike. Without a
// separation since the shrink, the restart keeps the hazards of the copies
// that neither the shrink nor the widening moved and registers the others
// again, which decides the order of the hazard slots.
TEST(OverlapSeparator, RestartAndShrinkInOneStepLeavesTheStateOfTheSeparateSteps) {
  struct Run {
    std::string master;
    std::vector<std::string> workers;
    std::vector<colvane::PlacedItem> placed;
    float loss;
    float next_draw;
  };
  const auto run = [](bool one_step, bool separated) {
    auto clock = fake_clock(100us);
    OverlapSeparator sep = strewn_twenty(clock);
    const colvane::SPSolution best = sep.problem().save();
    sep.change_strip_width(7.0f);
    if (separated) sep.separate(Terminator(clock, 3600s));  // the workers hold layouts of their own
    for (auto& e : sep.tracker().pair_entries()) e.weight = 2.0f;
    const float best_width = best.strip.width;
    const auto draw = [best_width](Xoshiro256pp& rng) { return rng.uniform_float(0.0f, best_width); };
    if (one_step) {
      sep.change_strip_width_and_load_then_shrink(best, 7.5f, draw);
    } else {
      sep.change_strip_width_and_load(best);
      const float split = draw(sep.rng());
      sep.change_strip_width(7.5f, split);
    }
    Run out;
    out.master = state_text(sep.problem(), sep.tracker(), sep.rng());
    for (std::size_t i = 0; i < sep.worker_count(); ++i) {
      const SeparatorWorker& w = sep.worker(i);
      out.workers.push_back(state_text(w.problem(), w.tracker(), w.rng()));
    }
    const SeparationResult r = sep.separate(Terminator(clock, 3600s));
    out.placed = placed(sep.problem());
    out.loss = r.loss;
    out.next_draw = sep.rng().uniform_float(0.0f, 1.0f);
    return out;
  };
  for (const bool separated : {true, false}) {
    SCOPED_TRACE(separated ? "separated after the shrink" : "restarted right after the shrink");
    const Run steps = run(false, separated);
    const Run one = run(true, separated);
    EXPECT_EQ(one.master, steps.master);
    ASSERT_EQ(one.workers.size(), steps.workers.size());
    ASSERT_GT(steps.workers.size(), 1u);
    for (std::size_t i = 0; i < steps.workers.size(); ++i) {
      EXPECT_EQ(one.workers[i], steps.workers[i]) << "worker " << i;
    }
    EXPECT_EQ(one.loss, steps.loss);
    EXPECT_EQ(one.next_draw, steps.next_draw);
    ASSERT_EQ(one.placed.size(), steps.placed.size());
    for (std::size_t i = 0; i < one.placed.size(); ++i) {
      EXPECT_EQ(one.placed[i].d_transf, steps.placed[i].d_transf) << i;
    }
  }
}

}  // namespace
}  // namespace pelorin
