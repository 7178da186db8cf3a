/*
 * Checks the default configuration, the compression ratio and whole optimize runs on small
 * instances. The runs use a fake clock and fixed seeds, and are judged both by the solution
 * returned and by the log lines a capture sink collects. Those lines show what the result alone
 * cannot: how often the strip shrank, how the solution pool grew and why a phase ended. Because
 * the log texts are matched literally, rewording a message in the engine breaks these tests.
 */
#include "optimizer/optimizer.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/capture_sink_for_tests.hpp"
#include "optimizer/compress.hpp"
#include "optimizer/explore.hpp"
#include "testing/fixtures.hpp"
#include "testing/layout_check.hpp"

namespace pelorin {
namespace {

using namespace std::chrono_literals;

// The floats are compared exactly, which works because both sides come from the same literals.
// Changing a default changes every run that uses it, so the new value has to be entered here as
// well.
TEST(OptimizerConfig, ConstantValues) {
  const OptimizerConfig& c = default_optimizer_config;
  EXPECT_FALSE(c.exploration.failed_attempt_limit.has_value());
  EXPECT_EQ(c.exploration.separation, (SeparatorConfig{3, 200, 3, 3, SampleConfig{50, 25, 3}}));
  EXPECT_EQ(c.exploration.time_limit, 540s);
  EXPECT_EQ(c.exploration.shrink_step, 0.001f);
  EXPECT_EQ(c.exploration.pool_spread, 0.25f);
  EXPECT_EQ(c.exploration.large_item_share, 0.75f);
  EXPECT_EQ(c.compression.separation, (SeparatorConfig{4, 100, 5, 3, SampleConfig{50, 25, 3}}));
  EXPECT_EQ(c.compression.shrink_schedule.kind, 0);
  EXPECT_EQ(c.compression.shrink_schedule.parameter, 0.0f);
  EXPECT_EQ(c.compression.time_limit, 60s);
  EXPECT_EQ(c.compression.shrink_start, 0.0005f);
  EXPECT_EQ(c.compression.shrink_end, 0.00001f);
  EXPECT_EQ(c.instance.simplify_tolerance, 0.001f);
  EXPECT_FALSE(c.instance.offset_distance.has_value());
  EXPECT_FALSE(c.item_gap.has_value());
  EXPECT_EQ(c.instance.cde.quadtree_depth, 4);
  EXPECT_EQ(c.instance.cde.cd_threshold, 16);
}

TEST(Compression, RatioOverTime) {
  CompressionConfig c;
  EXPECT_EQ(compression_ratio(c, 0s, 0), 0.0005f);
  // Halfway through the 60 s the ratio is halfway between start and end: 0.0005 - 0.5 x 0.00049 =
  // 0.000255. The last argument, 7 here, has no influence under the time-linear schedule.
  EXPECT_FLOAT_EQ(compression_ratio(c, 30s, 7), 0.0005f + 0.5f * (0.00001f - 0.0005f));
  EXPECT_NEAR(compression_ratio(c, 60s, 0), 0.00001f, 1e-10f);
  EXPECT_LT(compression_ratio(c, 61s, 0), c.shrink_end);  // past the limit: below the end, the phase stops
  // With a geometric schedule the roles swap: 50 s elapsed changes nothing while the count is 0,
  // and a count of 3 gives 0.0005 x 0.5^3 = 0.0000625.
  c.shrink_schedule = ShrinkSchedule{1, 0.5f};
  EXPECT_EQ(compression_ratio(c, 50s, 0), 0.0005f);
  EXPECT_EQ(compression_ratio(c, 0s, 3), 0.0005f * 0.125f);
}

// Small separations so that failing ones end quickly.
ExplorationConfig quick_exploration(std::chrono::nanoseconds limit) {
  ExplorationConfig e;
  e.separation.iterations_without_gain = 8;
  e.separation.strikes = 2;
  e.time_limit = limit;
  return e;
}
CompressionConfig quick_compression(std::chrono::nanoseconds limit) {
  CompressionConfig c;
  c.separation.iterations_without_gain = 8;
  c.separation.strikes = 2;
  c.time_limit = limit;
  return c;
}

// Returns the messages that begin with the prefix, in logging order. Giving rfind position 0 lets
// it match only at the very start, so a prefix that appears later in a message does not count.
std::vector<std::string> lines_with(const colvane::test::CaptureSink& sink, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& m : sink.messages()) {
    if (m.rfind(prefix, 0) == 0) out.push_back(m);
  }
  return out;
}

// Width of the constructive layout that optimize starts from for the same seed. It matches exactly
// because optimize also gives the construction the first child of the run's generator; drawing
// anything before that child, here or there, would make the two widths differ. Callers pass a
// clock of their own so that this extra construction shares no clock state with the run under
// test.
float constructive_width(const std::shared_ptr<const colvane::StripInstance>& inst, std::uint64_t seed,
                         std::shared_ptr<const colvane::Clock> clock) {
  Xoshiro256pp run(seed);
  return construct_layout(inst, run.child(), std::move(clock)).strip.width;
}

// With a single copy there is nothing to rearrange once the strip gets too short, so exploration
// meets failures that it can only warn about. The run must still end normally and return a strip
// that holds the copy.
TEST(Optimize, OneCopyShrinksWhileItFitsAndDisruptionOnlyWarns) {
  auto inst = test::make_instance({test::rect_item(3.0f, 2.0f)}, 4.0f);
  auto clock = std::make_shared<const colvane::FakeClock>(1ms);
  const float start = constructive_width(inst, 7, std::make_shared<const colvane::FakeClock>(1ms));
  // Captured down to Trace so that a record logged at too low a level reaches the level check
  // below instead of being filtered out.
  colvane::test::ScopedCapture capture(colvane::log::Level::Trace);
  Xoshiro256pp rng(7);
  const colvane::SPSolution s = optimize(inst, rng, quick_exploration(40ms), quick_compression(20ms), {clock, std::nullopt, std::nullopt});
  // The strip shrinks by 0.1 % steps while the 3 long copy still fits.
  EXPECT_LE(s.strip.width, start);
  EXPECT_GE(s.strip.width, 3.0f);
  EXPECT_GT(s.strip.width, 3.0f / (1.0f - 0.001f) * (1.0f - 0.001f) * (1.0f - 0.001f));
  const auto shrinks = lines_with(capture.sink(), "[EXPL] shrinking strip by 0.1%: ");
  ASSERT_GE(shrinks.size(), 1u);
  // The first shrink starts from the constructive width, so this also ties constructive_width to
  // what optimize really did.
  EXPECT_EQ(shrinks[0], fmt::format("[EXPL] shrinking strip by 0.1%: {:.3f} -> {:.3f}", start, start * (1.0f - 0.001f)));
  const auto warns = lines_with(capture.sink(), "[DSRP] cannot disrupt solution with less than 2 items");
  EXPECT_GE(warns.size(), 1u);
  for (const auto& r : capture.sink().records()) {
    // The disruption prefix is tested first because such a record may share a target with
    // exploration, where the other branch would demand Info. Records of other targets, such as the
    // separator's, are not checked.
    if (r.message.rfind("[DSRP]", 0) == 0) {
      EXPECT_EQ(r.level, colvane::log::Level::Warn);
    } else if (r.target == target_explore || r.target == target_compress) {
      EXPECT_EQ(r.level, colvane::log::Level::Info) << r.message;
    }
  }
  EXPECT_EQ(lines_with(capture.sink(), "[EXPL] starting optimization with initial width: ").size(), 1u);
  EXPECT_EQ(lines_with(capture.sink(), "[EXPL] finished, best feasible solution: width: ").size(), 1u);
  EXPECT_EQ(lines_with(capture.sink(), "[CMPR] finished, compressed from ").size(), 1u);
}

// The squares cannot be stacked, since two need a height of 4, so the shortest possible row is 4 x
// 2 = 8 wide. That 8 is the lower bound the test below checks.
std::shared_ptr<const colvane::StripInstance> tight_row() {
  // Four 2 x 2 squares in a strip 2.2 high: a row that soon cannot get shorter.
  return test::make_instance({test::rect_item(2.0f, 2.0f, 4)}, 2.2f);
}

TEST(Optimize, WhenEverySeparationFailsThePoolGrowsAndCompressionStartsFromTheNarrowest) {
  auto inst = tight_row();
  auto clock = std::make_shared<const colvane::FakeClock>(1ms);
  colvane::test::ScopedCapture capture(colvane::log::Level::Info);
  Xoshiro256pp rng(3);
  const colvane::SPSolution s = optimize(inst, rng, quick_exploration(80ms), quick_compression(30ms), {clock, std::nullopt, std::nullopt});
  // After the last shrink every separation failed: the pool grew by one each time.
  const auto messages = capture.sink().messages();
  // Index of the last shrink message. A feasible separation would have been followed by another
  // shrink, so the selections logged after this point belong to failures only.
  std::size_t last_shrink = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].rfind("[EXPL] shrinking strip", 0) == 0) last_shrink = i;
  }
  std::vector<std::string> picks;
  for (std::size_t i = last_shrink; i < messages.size(); ++i) {
    if (messages[i].rfind("[EXPL] starting solution ", 0) == 0) picks.push_back(messages[i]);
  }
  ASSERT_GE(picks.size(), 3u);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    // The number after the slash is the pool size at that selection: 1 after the first failure, 2
    // after the second, 3 after the third. A failed layout that was dropped, or a pool that was
    // not emptied at the shrink, would break the sequence.
    EXPECT_NE(picks[i].find(fmt::format("/{} selected from solution pool", i + 1)), std::string::npos) << picks[i];
  }
  // Compression started from the narrowest feasible layout: its starting
  // density is the one exploration finished with.
  const auto finished = lines_with(capture.sink(), "[EXPL] finished, best feasible solution: width: ");
  ASSERT_EQ(finished.size(), 1u);
  const std::string explored_density = finished[0].substr(finished[0].find('(') + 1);  // "90.854%)"
  const auto compressed = lines_with(capture.sink(), "[CMPR] finished, compressed from ");
  ASSERT_EQ(compressed.size(), 1u);
  // Dropping the last character removes the closing bracket, so "90.854%)" is compared as
  // "90.854%" and must be followed directly by " to ".
  EXPECT_EQ(compressed[0].rfind("[CMPR] finished, compressed from " + explored_density.substr(0, explored_density.size() - 1) + " to ", 0), 0u)
      << finished[0] << " / " << compressed[0];
  const float explored_width = std::stof(finished[0].substr(std::string("[EXPL] finished, best feasible solution: width: ").size()));
  // The explored width is read back from log text, where stof stops at the first character after
  // the number. The allowance of 0.0005 is half a unit in the third decimal and covers the
  // rounding of the printed value.
  EXPECT_LE(s.strip.width, explored_width + 0.0005f);
  EXPECT_GE(s.strip.width, 8.0f);
}

TEST(Optimize, FailedAttemptLimitEndsExploration) {
  auto inst = tight_row();
  auto clock = std::make_shared<const colvane::FakeClock>(1ms);
  ExplorationConfig e = quick_exploration(3600s);  // only the limit can end it
  e.failed_attempt_limit = 2;
  colvane::test::ScopedCapture capture(colvane::log::Level::Info);
  Xoshiro256pp rng(3);
  optimize(inst, rng, e, quick_compression(20ms), {clock, std::nullopt, std::nullopt});
  EXPECT_EQ(lines_with(capture.sink(), "[EXPL] max consecutive failed attempts (2), terminating").size(), 1u);
  // The first failure is disrupted; the second ends the phase.
  const auto messages = capture.sink().messages();
  // Selections are counted from the last shrink because the limit concerns consecutive failures.
  // Failures that a later feasible layout made up for may have logged selections earlier in the
  // run.
  std::size_t last_shrink = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].rfind("[EXPL] shrinking strip", 0) == 0) last_shrink = i;
  }
  std::size_t picks = 0;
  for (std::size_t i = last_shrink; i < messages.size(); ++i) picks += messages[i].rfind("[EXPL] starting solution ", 0) == 0;
  EXPECT_EQ(picks, 1u);
}

// Whatever the phases manage within their limits, the result must not be wider than the
// construction for the same seed, and all 3 + 2 + 2 = 7 copies must still be in it.
TEST(Optimize, ShortLimitGivesTheConstructiveLayoutOrANarrowerOne) {
  auto inst = test::make_instance({test::rect_item(2.0f, 1.0f, 3, std::nullopt), test::l_item(3.0f, 2.0f, 1.0f, 2),
                                   test::triangle_item(2.0f, 2.0f, 2)},
                                  4.0f);
  auto clock = std::make_shared<const colvane::FakeClock>(10ms);
  const float start = constructive_width(inst, 9, std::make_shared<const colvane::FakeClock>(10ms));
  Xoshiro256pp rng(9);
  const colvane::SPSolution s = optimize(inst, rng, quick_exploration(100ms), quick_compression(100ms), {clock, std::nullopt, std::nullopt});
  EXPECT_LE(s.strip.width, start);
  EXPECT_EQ(s.layout_snapshot.placed_items.size(), 7u);
}

// Five shapes with six copies each, mixing convex and L-shaped items and different rotation
// settings, so that the repeatability test covers more than one kind of placement.
std::shared_ptr<const colvane::StripInstance> thirty_copies() {
  return test::make_instance({test::rect_item(3.0f, 2.0f, 6, std::nullopt), test::l_item(3.0f, 3.0f, 1.0f, 6),
                              test::triangle_item(2.5f, 2.0f, 6), test::rect_item(1.5f, 1.0f, 6, std::vector<float>{0.0f, 90.0f}),
                              test::l_item(4.0f, 2.0f, 0.8f, 6, std::vector<float>{0.0f, 180.0f})},
                             8.0f);
}

struct RunResult {
  float width;
  std::vector<colvane::PlacedItem> copies;
};

// Runs optimize with a fixed seed and verifies the layout before returning it. A new problem and a
// new clock are made on each call, so that two calls can differ only through the thread count.
RunResult seeded_run(std::optional<std::size_t> pool_threads) {
  auto inst = thirty_copies();
  auto clock = std::make_shared<const colvane::FakeClock>(2ms);
  Xoshiro256pp rng(2024);
  const colvane::SPSolution s = optimize(inst, rng, quick_exploration(150ms), quick_compression(60ms), {clock, pool_threads, std::nullopt});
  // Check it through a problem restored from the solution.
  auto problem = colvane::SPProblem::create(inst);
  // Restoring into a fresh problem makes the checks below work from the returned solution alone,
  // not from state left inside the optimizer.
  problem.restore(s);
  EXPECT_EQ(test::layout_collisions(problem.layout), std::vector<std::string>{});
  RunResult r{s.strip.width, {}};
  problem.for_each_placed_item([&](colvane::PlacedItemKey, const colvane::PlacedItem& p) {
    // Kept in the problem's iteration order; the caller compares two runs index by index, so a
    // different order counts as a difference too.
    r.copies.push_back(p);
    EXPECT_GE(p.shape->bbox.x_min, 0.0f);
    EXPECT_GE(p.shape->bbox.y_min, 0.0f);
    EXPECT_LE(p.shape->bbox.x_max, s.strip.width);
    EXPECT_LE(p.shape->bbox.y_max, s.strip.height);
  });
  for (auto d : problem.remaining_demand) EXPECT_EQ(d, 0u);
  return r;
}

TEST(Optimize, SeededRunIsFeasibleNotWiderAndRepeatsAtAnyThreadCount) {
  const float start = constructive_width(thirty_copies(), 2024, std::make_shared<const colvane::FakeClock>(2ms));
  const RunResult a = seeded_run(std::nullopt);
  const RunResult b = seeded_run(std::nullopt);
  // One pool thread against the default number. The widths and transformations are compared for
  // exact equality, since a tolerance would hide a result that depends on which worker finished
  // first.
  const RunResult one = seeded_run(1);
  ASSERT_EQ(a.copies.size(), 30u);
  EXPECT_LE(a.width, start);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.width, one.width);
  ASSERT_EQ(b.copies.size(), a.copies.size());
  ASSERT_EQ(one.copies.size(), a.copies.size());
  for (std::size_t i = 0; i < a.copies.size(); ++i) {
    EXPECT_EQ(a.copies[i].item_id, b.copies[i].item_id);
    EXPECT_EQ(a.copies[i].d_transf, b.copies[i].d_transf);
    EXPECT_EQ(a.copies[i].d_transf, one.copies[i].d_transf);
  }
}

}  // namespace
}  // namespace pelorin
