// Whole nesting runs with the real optimizer, judged by the independent check.
#include <gtest/gtest.h>

#include "nest/default_services.hpp"
#include "nest/nest.hpp"
#include "oracle.hpp"

namespace zeft::nesting {
namespace {

// Six copies in all: two L shapes, three triangles and one square, none with holes.
NestRequest three_parts() {
  NestRequest r;
  r.parts = {
      {"L", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, {}, 2},
      {"tri", {{0, 0}, {3, 0}, {0, 2}}, {}, 3},
      {"sq", {{0, 0}, {1.5f, 0}, {1.5f, 1.5f}, {0, 1.5f}}, {}, 1},
  };
  r.roll_width_in = 5;
  r.time_limit_secs = 1;
  r.seed = 11;
  r.rotations = RotationMode::quarter;
  return r;
}

NestServices fake_clock_services() {
  NestServices s = default_nest_services();
  // Only the clock is replaced; the optimizer stays real. Since the time limit is measured on this
  // clock, the work done no longer depends on the speed of the machine, which together with the
  // fixed seed lets two runs be compared for equality.
  s.clock = std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(2));
  return s;
}

TEST(NestRun, SeededRequestOnAFakeClockRepeatsAndPassesTheCheck) {
  const NestRequest request = three_parts();
  auto first = nest(request, false, fake_clock_services());
  ASSERT_TRUE(first.has_value()) << first.error();
  auto second = nest(request, false, fake_clock_services());
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*first, *second);

  const nest_check::Verdict v = oracle::check(request, *first);
  EXPECT_TRUE(v.ok()) << v.first();
  EXPECT_EQ(first->placed, 6u);
  EXPECT_FALSE(first->retried);
  // The used length bounds the layout, and density is the placed area over the used strip.
  EXPECT_LE(v.rightmost_x, first->used_length_in + 1e-4);
  // The parts cover 2 x 6 + 3 x 3 + 2.25 = 23.25 square inches, so 5.5 in of the 5 in roll would
  // give 23.25 / 27.5 = 0.845.
  EXPECT_NEAR(first->density, v.net_area / (first->used_length_in * 5.0), 1e-4);
}

TEST(NestRun, FreeRotationAndPlainRunsPassTheCheck) {
  // With none the check accepts only unturned copies; with free it accepts any finite angle.
  for (RotationMode mode : {RotationMode::none, RotationMode::free}) {
    NestRequest request = three_parts();
    request.rotations = mode;
    request.time_limit_secs = 0.5f;
    auto reply = nest(request, false, default_nest_services());
    ASSERT_TRUE(reply.has_value()) << reply.error();
    const nest_check::Verdict v = oracle::check(request, *reply);
    EXPECT_TRUE(v.ok()) << v.first();
  }
}

}  // namespace
}  // namespace zeft::nesting
