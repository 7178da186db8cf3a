#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cmath>

#include "place/place.hpp"

namespace zeft::nesting {
namespace {

Outline sunburst(int n) {
  Outline o;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / n;
    const double r = i % 2 != 0 ? 3.0 : 9.0;
    o.push_back({static_cast<float>(10.0 + r * std::cos(a)), static_cast<float>(10.0 + r * std::sin(a))});
  }
  return o;
}

// place_parts has no time limit of its own: the parts' preparation gets 10 s,
// then the part being prepared is named and nothing is placed.
TEST(PlacePreparation, OutlastingTheBoundNamesThePart) {
  tbb::global_control one_worker(tbb::global_control::max_allowed_parallelism, 1);
  PlaceRequest r;
  r.parts = {{"tag", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {}, 1}, {"sunburst", sunburst(60), {}, 1}};
  r.obstacles = {{{30, 0}, {32, 0}, {32, 2}, {30, 2}}};
  r.roll_length_in = 60;
  r.roll_width_in = 40;
  // 100 reads of 100 ms pass the 10 s inside the sunburst's preparation.
  const auto prep_clock = std::make_shared<colvane::FakeClock>(std::chrono::milliseconds(100));
  auto reply = place(r, colvane::steady_clock(), prep_clock);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(),
            "\"sunburst\" could not be prepared for nesting (preparing it took longer than 10 s) — leave it out of the "
            "selection, or run Arrange → Reduce Nodes on it and try again");
  EXPECT_LT(prep_clock->reads(), 120);

  // With time enough the same request is placed.
  auto placed = place(r, colvane::steady_clock(), std::make_shared<colvane::FakeClock>(std::chrono::nanoseconds(0)));
  ASSERT_TRUE(placed.has_value()) << placed.error();
  EXPECT_EQ(placed->placements.size(), 2u);
}

}  // namespace
}  // namespace zeft::nesting
