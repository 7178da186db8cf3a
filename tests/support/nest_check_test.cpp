/*
 * Exercises the checker on small layouts whose edges and areas can be worked out by hand.
 * two_parts and valid_reply form one sound baseline; each fault case spoils a fresh copy of that
 * reply and compares the first finding word for word. The remaining tests cover the edge
 * tolerance, open holes, and a placement call read through the JSON functions. Since only the
 * first finding is compared, the order in which the checker reports matters as well as the
 * wording.
 */
#include "nest_check.hpp"

#include <gtest/gtest.h>

#include "nest_check_json.hpp"

namespace nest_check {
namespace {

// Runs counterclockwise from the origin and does not repeat the first corner at the end.
Ring square(double s) { return {{0, 0}, {s, 0}, {s, s}, {0, s}}; }

// Two parts on a 10 in roll: "a", a 4 in square, twice; "b", a 2 x 6 rectangle
// (6 along y) once, with quarter turns.
Request two_parts() {
  Request r;
  r.parts.push_back(Part{"a", square(4), {}, 2});
  r.parts.push_back(Part{"b", {{0, 0}, {2, 0}, {2, 6}, {0, 6}}, {}, 1});
  r.roll_width = 10;
  r.rotations = Rotations::quarter;
  return r;
}

// a0 at [0,4]x[0,4], a1 at [0,4]x[4,8], b turned by 90 (then spans x -6..0) moved to [4,10]x[0,2].
Reply valid_reply() {
  Reply r;
  // 360 and -270 equal 0 and 90 modulo 360, so the baseline also covers turns not written in their
  // plain form.
  r.placements = {{"a", 0, 0, 0, 0}, {"a", 1, 360, 0, 4}, {"b", 0, -270, 10, 0}};
  r.used_length = 10;
  r.placed = 3;
  return r;
}

TEST(NestCheck, HandMadeValidReplyPasses) {
  const Verdict v = check_nest_reply(two_parts(), valid_reply());
  EXPECT_TRUE(v.ok()) << v.first();
  EXPECT_NEAR(v.rightmost_x, 10.0, 1e-9);
  EXPECT_NEAR(v.net_area, 16 + 16 + 12, 1e-9);
}

TEST(NestCheck, EachFaultIsFoundWithItsFinding) {
  struct Case {
    const char* name;
    void (*spoil)(Reply&);
    const char* finding;
  };
  // In the first case a1 moves to y 3 to 7 and shares a 4 x 1 strip with a0, hence 4 square
  // inches.
  const Case cases[] = {
      {"overlapping pair", [](Reply& r) { r.placements[1].ty = 3; },
       "copy 0 of \"a\" and copy 1 of \"a\" overlap by 4 square inches"},
      {"copy beyond the strip", [](Reply& r) { r.placements[2].tx = 10.5; },
       "copy 0 of \"b\" leaves the strip [0, 10] x [0, 10]: it spans x 4.5 to 10.5, y 0 to 2"},
      {"missing copy",
       [](Reply& r) {
         // Index 1 holds copy 1 of "a". The quantities still sum to 3, so the missing copy has to
         // be reported ahead of any finding about placed.
         r.placements.erase(r.placements.begin() + 1);
         r.placed = 2;
       },
       "copy 1 of \"a\" is missing"},
      {"45 degrees under quarter", [](Reply& r) { r.placements[0].rotation_deg = 45; },
       "copy 0 of \"a\" is turned by 45 degrees, which \"quarter\" does not allow"},
      {"doubled copy", [](Reply& r) { r.placements[1].copy = 0; }, "copy 0 of \"a\" occurs 2 times"},
      {"placed miscounted", [](Reply& r) { r.placed = 4; }, "placed is 4 but the parts ask for 3 copies"},
  };
  for (const Case& c : cases) {
    Reply r = valid_reply();
    c.spoil(r);
    const Verdict v = check_nest_reply(two_parts(), r);
    ASSERT_FALSE(v.ok()) << c.name;
    EXPECT_EQ(v.first(), c.finding) << c.name;
  }
}

TEST(NestCheck, ToleranceAndHoles) {
  // A copy 1e-6 over the edge of a 10 in strip passes (tolerance 1e-4).
  Reply r = valid_reply();
  // The turned "b" has its right edge at tx, so it ends 5e-5 past the strip, within 1e-5 x 10 =
  // 1e-4.
  r.placements[2].tx = 10.00005;
  r.used_length = 10;
  EXPECT_TRUE(check_nest_reply(two_parts(), r).ok());

  // A small square inside the hole of a ring does not overlap the ring.
  Request req;
  req.parts.push_back(Part{"ring", square(10), {{{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, 1});
  req.parts.push_back(Part{"s", square(2), {}, 1});
  req.roll_width = 10;
  req.rotations = Rotations::none;
  Reply inside;
  // The hole spans 3 to 7 both ways and "s" covers 4 to 6, leaving 1 in clear all round.
  inside.placements = {{"ring", 0, 0, 0, 0}, {"s", 0, 0, 4, 4}};
  inside.used_length = 10;
  inside.placed = 2;
  const Verdict v = check_nest_reply(req, inside);
  EXPECT_TRUE(v.ok()) << v.first();
  EXPECT_NEAR(v.net_area, 100 - 16 + 4, 1e-9);
}

TEST(NestCheck, PlacementRepliesAndJson) {
  auto req = request_from_json(nlohmann::ordered_json::parse(
      R"({"parts":[{"id":"p","outline":[[0,0],[2,0],[2,2],[0,2]]},{"id":"big","outline":[[0,0],[50,0],[50,50],[0,50]]}],
          "obstacles":[[[0,0],[3,0],[3,10],[0,10]]],"roll_width_in":10,"roll_length_in":20,"rotations":{"none":null}})"));
  ASSERT_TRUE(req.has_value()) << req.error();
  EXPECT_EQ(req->rotations, Rotations::none);
  auto rep = reply_from_json(nlohmann::ordered_json::parse(
      R"({"placements":[{"id":"p","copy":0,"rotation_deg":0,"translation_in":[3.001,0.001]}],"unplaced":["big"],
          "used_length_in":5.001,"seconds":0.01})"));
  ASSERT_TRUE(rep.has_value()) << rep.error();
  // The blank's length is passed as an argument because Request has no field for it.
  EXPECT_TRUE(check_place_reply(*req, 20, *rep).ok()) << check_place_reply(*req, 20, *rep).first();

  // "p" now spans x 2 to 4 against the obstacle's 0 to 3, with its full height of 2 alongside: 1 x
  // 2 = 2.
  rep->placements[0].tx = 2;  // onto the obstacle
  EXPECT_EQ(check_place_reply(*req, 20, *rep).first(), "obstacle 0 and copy 0 of \"p\" overlap by 2 square inches");
}

}  // namespace
}  // namespace nest_check
