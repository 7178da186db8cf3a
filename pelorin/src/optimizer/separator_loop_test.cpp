#include "optimizer/separator_loop.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelorin {
namespace {

// Plays a script of losses; the "current" loss is the last accepted master
// loss, reloading sets it back to the best.
struct ScriptedOps {
  std::vector<float> losses;
  std::size_t next = 0;
  float current = 100.0f;
  float best = 100.0f;
  int deadline_checks_left = 1000;
  std::vector<std::string> events;

  bool deadline_passed() {
    events.push_back("deadline?");
    return deadline_checks_left-- <= 0;
  }
  float current_loss() { return current; }
  float iterate() {
    current = next < losses.size() ? losses[next++] : current;
    events.push_back("iter " + std::to_string(current));
    return current;
  }
  void on_feasible(std::size_t s, std::size_t i, float) { events.push_back("S " + std::to_string(s) + "," + std::to_string(i)); }
  void on_improved(std::size_t, std::size_t, float loss) {
    best = loss;
    events.push_back("* " + std::to_string(loss));
  }
  void update_weights() { events.push_back("w"); }
  void reload_best() {
    current = best;
    events.push_back("reload");
  }
  std::size_t iterations() const {
    std::size_t n = 0;
    for (const auto& e : events) n += e.rfind("iter", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST(SeparationLoop, FeasibleIterationReturnsAtOnce) {
  ScriptedOps ops;
  ops.losses = {50.0f, 0.0f, 7.0f};
  const auto r = run_separation_loop(ops, 3, 200);
  EXPECT_TRUE(r.feasible);
  EXPECT_EQ(r.min_loss, 0.0f);
  EXPECT_EQ(ops.iterations(), 2u);
  EXPECT_EQ(ops.events.back(), "S 0,1");
}

TEST(SeparationLoop, SmallImprovementUpdatesTheBestWithoutResettingTheCounter) {
  // Limit 3: 100 -> 99 (1 %) keeps the counter; it runs out after 99, 99, 99.
  ScriptedOps ops;
  ops.losses = {100.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f};
  ops.deadline_checks_left = 1;
  const auto r = run_separation_loop(ops, 1, 3);
  EXPECT_EQ(r.min_loss, 99.0f);
  EXPECT_EQ(ops.best, 99.0f);
  // iter 100 (no gain 1), iter 99 (best, counter stays 1), iter 99 (2), iter 99 (3).
  EXPECT_EQ(ops.iterations(), 4u);
}

TEST(SeparationLoop, LargeImprovementResetsTheCounter) {
  ScriptedOps ops;
  ops.losses = {100.0f, 97.0f, 97.0f, 97.0f, 97.0f};
  ops.deadline_checks_left = 1;
  const auto r = run_separation_loop(ops, 1, 3);
  EXPECT_EQ(r.min_loss, 97.0f);
  // iter 100 (1), iter 97 (best, more than 2 %: reset to 0), then 3 more.
  EXPECT_EQ(ops.iterations(), 5u);
}

TEST(SeparationLoop, WithoutIterationsEveryStrikeCountsAndTheInputStays) {
  ScriptedOps ops;
  const auto r = run_separation_loop(ops, 3, 0);
  EXPECT_EQ(ops.iterations(), 0u);
  EXPECT_EQ(r.strikes, 3u);
  EXPECT_EQ(r.min_loss, 100.0f);
  EXPECT_EQ(ops.events, (std::vector<std::string>{"deadline?", "reload", "deadline?", "reload", "deadline?", "reload"}));
}

TEST(SeparationLoop, ADeadlineEndsTheLoopOnlyBetweenStrikes) {
  // The deadline passes after the first check: the strike begun runs through
  // all of its iterations first.
  ScriptedOps ops;
  ops.losses = {90.0f, 80.0f, 85.0f, 85.0f};
  ops.deadline_checks_left = 1;
  const auto r = run_separation_loop(ops, 5, 2);
  EXPECT_EQ(ops.iterations(), 4u);
  EXPECT_EQ(r.min_loss, 80.0f);
  EXPECT_EQ(r.strikes, 0u);  // the strike improved by more than 2 %
  EXPECT_EQ(ops.events.back(), "deadline?");
}

TEST(SeparationLoop, StrikeRuleAndReloadBetweenStrikes) {
  // First strike: 100 -> 90 (improves: strikes back to 0); second strike from
  // the reloaded 90: nothing better (strike); third likewise (strike 2).
  ScriptedOps ops;
  ops.losses = {90.0f, 95.0f, 95.0f, 95.0f, 95.0f, 95.0f, 95.0f};
  const auto r = run_separation_loop(ops, 2, 2);
  EXPECT_EQ(r.strikes, 2u);
  EXPECT_EQ(r.min_loss, 90.0f);
  EXPECT_EQ(ops.current, 90.0f);  // the best was reloaded
}

}  // namespace
}  // namespace pelorin
