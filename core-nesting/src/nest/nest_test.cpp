/*
 * Drives nest() and its helpers with substitute services, so elapsed time, random bytes and
 * optimizer calls can be checked exactly. Tests build a request with request_of, adjust a field or
 * install a failure hook, run it through a Harness, then check the reply together with the
 * counters. Refused requests must show zero optimizer calls, and the retry tests tell one solve
 * from two by the call count. The time-budget and entropy tests call the helpers directly.
 */
#include "nest/nest.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <tbb/global_control.h>

#include "testing/stub_optimizers.hpp"

namespace zeft::nesting {
namespace {

using testing::CountingEntropy;
using testing::CountingOptimizer;

// The height lies along y, across the roll, so at 0 degrees it is h and not w that must fit the
// roll width.
Outline rect(float w, float h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}}; }

// The fixed seed rules out a second solve after a failure, so tests of the retry reset it. The
// one-second limit is also the figure that the preparation-timeout message quotes.
NestRequest request_of(std::vector<NestPart> parts, float roll = 24) {
  NestRequest r;
  r.parts = std::move(parts);
  r.roll_width_in = roll;
  r.time_limit_secs = 1;
  r.seed = 7;
  return r;
}

// The counters are reached through pointers, so the const run() still advances them and they add
// up over several runs of one Harness. Tests that expect counts from zero therefore build a new
// one for each scenario.
struct Harness {
  CountingOptimizer optimizer;
  CountingEntropy entropy;
  std::shared_ptr<colvane::FakeClock> clock = std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(250));
  NestServices services() const { return NestServices{clock, entropy.entropy(), optimizer.optimizer()}; }
  std::expected<NestReply, std::string> run(const NestRequest& r, bool inner = false) const {
    return nest(r, inner, services());
  }
};

TEST(NestTimeBudget, PhaseLimits) {
  struct Case {
    float secs;
    bool holes;
    bool inner;
    double exploration;
    double compression;
  };
  // Each expected pair splits a total 80 to 20. Without holes the total is the request held
  // between 0.5 and 600 s: 0 and -5 give 0.5, 1000 gives 600. With holes a top-level run gets a
  // short total: 10 s gives 1.5, 2 s and 0.1 s give the floor of 1, and 100 s gives 5. The inner
  // flag brings back the full 10 s.
  const Case cases[] = {
      {0, false, false, 0.4, 0.1},    {1000, false, false, 480, 120}, {-5, false, false, 0.4, 0.1},
      {10, true, false, 1.2, 0.3},    {2, true, false, 0.8, 0.2},     {100, true, false, 4, 1},
      {10, true, true, 8, 2},         {0.1f, true, false, 0.8, 0.2},
  };
  for (const Case& c : cases) {
    const PhaseLimits l = nest_phase_limits(c.secs, c.holes, c.inner);
    EXPECT_NEAR(std::chrono::duration<double>(l.exploration).count(), c.exploration, 1e-6) << c.secs;
    EXPECT_NEAR(std::chrono::duration<double>(l.compression).count(), c.compression, 1e-6) << c.secs;
  }
  // The overall limit bottoms out at 100 ms, lower than the 0.5 s that the two phases add up to
  // for a zero request.
  EXPECT_EQ(nest_time_limit(0.01f), std::chrono::milliseconds(100));
  EXPECT_EQ(nest_time_limit(-3.0f), std::chrono::milliseconds(100));
}

TEST(NestChecks, MessagesInOrder) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    NestRequest request;
    const char* message;
  };
  // Cases with two faults pin the order of the checks. The first has no parts and a zero roll
  // width and must report the parts; in "all quantities zero", part b has a one-point outline, yet
  // the quantity message wins. The copy limit counts over the whole request: 3000 + 2001 = 5001,
  // though neither part exceeds it alone.
  const Case cases[] = {
      {"empty parts before roll width", request_of({}, 0), "Nothing to nest — select the parts first"},
      {"roll width 0", request_of({{"a", rect(1, 1), {}, 1}}, 0), "The roll width must be greater than zero"},
      {"roll width not a number", request_of({{"a", rect(1, 1), {}, 1}}, nan),
       "The roll width must be greater than zero"},
      {"infinite roll width", request_of({{"a", rect(1, 1), {}, 1}}, inf), "The roll width must be greater than zero"},
      {"all quantities zero", request_of({{"a", rect(1, 1), {}, 0}, {"b", {{0, 0}}, {}, 0}}),
       "Nothing to nest — every part had a quantity of zero"},
      {"two-point outline", request_of({{"a", rect(1, 1), {}, 1}, {"b2", {{0, 0}, {1, 1}}, {}, 1}}),
       "part b2 has no usable outline"},
      {"not-a-number point", request_of({{"n", {{0, 0}, {1, nan}, {1, 1}}, {}, 1}}), "part n has no usable outline"},
      {"zero-area triangle", request_of({{"t", {{0, 0}, {1, 1}, {2, 2}}, {}, 1}}),
       "\"t\" has no area to nest — it is a line or a sliver, not a part"},
      {"30 x 20 with none on 24", request_of({{"r", rect(20, 30), {}, 1}}),
       "\"r\" does not fit a 24.0 in roll in any allowed orientation"},
      {"too many copies", request_of({{"a", rect(1, 1), {}, 3000}, {"b", rect(1, 1), {}, 2001}}),
       "Too many copies to nest at once (5001 of at most 5000) — nest the parts in smaller groups"},
  };
  for (const Case& c : cases) {
    NestRequest r = c.request;
    // Without rotation the 30 in side stays across the 24 in roll. The override is needed because
    // a quarter turn would put the 20 in side there and the part would fit.
    if (std::string(c.name) == "30 x 20 with none on 24") r.rotations = RotationMode::none;
    Harness h;
    auto reply = h.run(r);
    ASSERT_FALSE(reply.has_value()) << c.name;
    EXPECT_EQ(reply.error(), c.message) << c.name;
    // A refused request must be turned away before any solving starts.
    EXPECT_EQ(*h.optimizer.calls, 0) << c.name;
  }
}

TEST(NestChecks, QuarterTurnsLetTheWideRectangleFitAndCopiesCountPerPart) {
  Harness h;
  // A part with quantity zero is dropped without failing the request as long as another part has
  // copies, so 0 + 3 + 1 gives four placements.
  NestRequest r = request_of({{"zero", rect(1, 1), {}, 0}, {"r", rect(20, 30), {}, 3}, {"s", rect(2, 2), {}, 1}}, 24);
  r.rotations = RotationMode::quarter;
  auto reply = h.run(r);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->placed, 4u);
  EXPECT_EQ(reply->placements.size(), 4u);
  std::vector<std::uint32_t> copies_of_r;
  for (const Placement& p : reply->placements) {
    EXPECT_NE(p.id, "zero");
    if (p.id == "r") {
      copies_of_r.push_back(p.copy);
      // Turned a quarter: 90 or 270 (written as -90).
      EXPECT_NEAR(std::fabs(p.rotation_deg), 90.0f, 1e-3f);
    }
  }
  // Copy numbers start at 0 within each part, and the copies of one part come out in ascending
  // order.
  EXPECT_EQ(copies_of_r, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_FALSE(reply->retried);
  EXPECT_EQ(reply->in_holes, 0u);
  EXPECT_GT(reply->used_length_in, 0.0f);
  EXPECT_GT(reply->density, 0.0f);
  EXPECT_LE(reply->density, 1.0f);
  // The fake clock moves 0.25 s per read: one read before the solve, one as
  // the solve saves its solution, one after.
  EXPECT_FLOAT_EQ(reply->seconds, 0.5f);
}

TEST(NestChecks, ExactlyTheCopyLimitIsAccepted) {
  Harness h;
  // The throw serves as a marker: finding its text in the reply proves that 5000 copies passed
  // every check and reached the optimizer, without paying for a solve that large. The seed from
  // request_of keeps it to one attempt.
  h.optimizer.fail = [](int) { throw colvane::BrokenInvariant("reached the optimizer"); };
  auto reply = h.run(request_of({{"a", rect(0.1f, 0.1f), {}, 5000}}));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(),
            "The nesting engine hit an internal limit and stopped (reached the optimizer). Nothing has been moved — try "
            "again, or give it a different number of seconds.");
}

// A sunburst: `n` points alternating between radii 9 and 3 (inches).
Outline sunburst(int n) {
  // Centred on (10, 10), the points stay between 1 and 19 in, so the shape fits the 24 in roll and
  // fails for its preparation time, not its size. An even n keeps tips and notches alternating
  // across the closing edge; 60 gives 30 of each.
  Outline o;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / n;
    const double r = i % 2 != 0 ? 3.0 : 9.0;
    o.push_back({static_cast<float>(10.0 + r * std::cos(a)), static_cast<float>(10.0 + r * std::sin(a))});
  }
  return o;
}

TEST(NestChecks, PreparationOutlastingTheTimeLimitNamesThePartAndStops) {
  // One worker, so the parts are prepared in request order; the preparation
  // clock passes the run's 1 s after 100 reads, well inside the spiky part's
  // preparation and well after the plain one's.
  tbb::global_control one_worker(tbb::global_control::max_allowed_parallelism, 1);
  Harness h;
  auto services = h.services();
  // A separate clock for preparation means that only its own reads use up the limit: 100 reads of
  // 10 ms make the 1 s.
  const auto prep_clock = std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(10));
  services.preparation_clock = prep_clock;
  auto reply = nest(request_of({{"plate", rect(2, 2), {}, 1}, {"sunburst", sunburst(60), {}, 1}}, 24), false, services);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(),
            "\"sunburst\" could not be prepared for nesting (preparing it took longer than 1 s) — leave it out of the "
            "selection, or run Arrange → Reduce Nodes on it and try again");
  EXPECT_EQ(*h.optimizer.calls, 0);
  // Stopped when the bound passed, not prepared to the end nor again alone.
  EXPECT_LT(prep_clock->reads(), 120);
  // The run's own clock starts only after preparation, so a failure there leaves it unread.
  EXPECT_EQ(h.clock->reads(), 0);
}

TEST(NestChecks, DiagnosisNamesTheBadPart) {
  Harness h;
  // An outline whose edges cross: it cleans and has area, but the engine refuses it.
  const Outline bow = {{0, 0}, {4, 0}, {0, 4}, {5, 3}};
  // The edge from (4, 0) to (0, 4) crosses the closing edge from (5, 3) to (0, 0) at (2.5, 1.5).
  // The signed area is -2, so the sliver check lets the part through. Good parts on both sides of
  // it make the diagnosis pick it out by id.
  auto reply = h.run(request_of({{"good", rect(2, 2), {}, 1}, {"bow", bow, {}, 2}, {"also", rect(1, 1), {}, 1}}));
  ASSERT_FALSE(reply.has_value());
  // Only the start and the end are compared, because the engine's own detail about the crossing
  // edges sits between them.
  EXPECT_TRUE(reply.error().starts_with("\"bow\" could not be prepared for nesting (Simple polygon contains intersecting edges"))
      << reply.error();
  EXPECT_TRUE(reply.error().ends_with(") — leave it out of the selection, or run Arrange → Reduce Nodes on it and try again"))
      << reply.error();
  EXPECT_EQ(*h.optimizer.calls, 0);
}

TEST(NestRetry, SeededFailsAtOnceUnseededRetriesOnce) {
  const char* internal =
      "The nesting engine hit an internal limit and stopped ({}). Nothing has been moved — try again, or give it a "
      "different number of seconds.";
  auto limit_text = [&](const std::string& why) {
    std::string s = internal;
    return s.replace(s.find("{}"), 2, why);
  };
  const NestRequest base = request_of({{"a", rect(2, 2), {}, 2}});
  {  // seeded: no second solve
    Harness h;
    h.optimizer.fail = [](int) { throw colvane::BrokenInvariant("stale key"); };
    auto reply = h.run(base);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), limit_text("stale key"));
    EXPECT_EQ(*h.optimizer.calls, 1);
    // A seeded run takes its generator from the seed, so it has no reason to draw entropy.
    EXPECT_EQ(*h.entropy.reads, 0);
  }
  {  // unseeded: the first fails, the second succeeds
    Harness h;
    // The hook receives the number of the call, counted from 1, so it can fail the first attempt
    // alone.
    h.optimizer.fail = [](int n) {
      if (n == 1) throw colvane::BrokenInvariant("first");
    };
    NestRequest r = base;
    r.seed.reset();
    auto reply = h.run(r);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_TRUE(reply->retried);
    EXPECT_EQ(*h.optimizer.calls, 2);
    // Each attempt draws its own entropy, hence two reads for two solves.
    EXPECT_EQ(*h.entropy.reads, 2);
    EXPECT_EQ(reply->placed, 2u);
  }
  {  // unseeded: both fail; the second failure's text is shown
    Harness h;
    // The thrown int is not a std::exception and carries no text. Seeing "no message" in place of
    // "first" shows which of the two failures was reported.
    h.optimizer.fail = [](int n) {
      if (n == 1) throw std::runtime_error("first");
      throw 42;
    };
    NestRequest r = base;
    r.seed.reset();
    auto reply = h.run(r);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), limit_text("no message"));
    EXPECT_EQ(*h.optimizer.calls, 2);
  }
}

TEST(NestRetry, PanicTextAndEntropy) {
  // Covers the four kinds of input: the engine's own exception, a standard exception, a thrown
  // value without text, and a null pointer, which must not be rethrown.
  EXPECT_EQ(panic_text(std::make_exception_ptr(colvane::BrokenInvariant("key is not valid anymore"))),
            "key is not valid anymore");
  EXPECT_EQ(panic_text(std::make_exception_ptr(std::logic_error("logic"))), "logic");
  EXPECT_EQ(panic_text(std::make_exception_ptr(3.5)), "no message");
  EXPECT_EQ(panic_text(nullptr), "no message");

  // All-zero bytes give the SplitMix64 expansion of 0; other bytes are the state as is.
  EXPECT_EQ(generator_from_bytes({}).state(), pelorin::Xoshiro256pp(0).state());
  std::array<std::uint8_t, 32> bytes{};
  // The bytes are read as four little-endian 64-bit words. Byte 0 is the lowest byte of word 0 and
  // gives 1; byte 9 is the second byte of word 1, so 2 becomes 2 x 256 = 0x200.
  bytes[0] = 1;
  bytes[9] = 2;
  EXPECT_EQ(generator_from_bytes(bytes).state(), (std::array<std::uint64_t, 4>{1, 0x200, 0, 0}));
  const auto a = system_entropy();
  const auto b = system_entropy();
  // A constant or cached result would fail here; two real draws matching by chance is negligible.
  EXPECT_NE(a, b);
}

TEST(NestRun, TheOptimizerGetsTheBudgetAndAnInnerRunIgnoresHoles) {
  Harness h;
  NestRequest r = request_of({{"a", rect(2, 2), {}, 1}});
  r.time_limit_secs = 10;
  r.into_holes = true;
  // A top-level run solves first with the short budget; without holes to fill
  // it then nests the whole request again with the full budget.
  auto top = h.run(r);
  ASSERT_TRUE(top.has_value()) << top.error();
  EXPECT_EQ(top->in_holes, 0u);
  ASSERT_EQ(h.optimizer.all_limits->size(), 2u);
  EXPECT_NEAR(std::chrono::duration<double>((*h.optimizer.all_limits)[0].exploration).count(), 1.2, 1e-6);
  EXPECT_NEAR(std::chrono::duration<double>((*h.optimizer.all_limits)[1].exploration).count(), 8.0, 1e-6);
  // The same Harness is used again, so this run's single solve is the third entry in the list. The
  // inner flag overrides into_holes, giving 80% of the full 10 s at once.
  ASSERT_TRUE(h.run(r, /*inner=*/true).has_value());
  ASSERT_EQ(h.optimizer.all_limits->size(), 3u);
  EXPECT_NEAR(std::chrono::duration<double>(h.optimizer.last_limits->exploration).count(), 8.0, 1e-6);
}

}  // namespace
}  // namespace zeft::nesting
