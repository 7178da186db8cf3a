/*
 * Exercises the path from a job in inches to pieces in plotter units: rounding, clean-up, start
 * rotation, copies and the mapping to the machine's axes. The refusals for many copies are
 * compared with a reference: copies_one_by_one lays each copy out as a separate job, and
 * range_check walks the resulting groups point by point. transform_job skips the range checks for
 * a single copy, which lets the reference, and some mapping tests, obtain pieces that lie off the
 * machine.
 */
#include "transform/transform_job.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "job/job_fixtures.hpp"
#include "transform/contour_dropped_warning.hpp"
#include "transform/plu_rounding.hpp"
#include "transform/range_refusals.hpp"
#include "transform/tool_group.hpp"
#include "transform/weed_border.hpp"

namespace zeft::plotter {
namespace {

using test::contour;
using test::fixture_driver;
using test::fixture_job;
using test::square;

std::vector<PlotterPoint> pts(std::initializer_list<PlotterPoint> list) { return list; }

// A refusal is recorded without ending the test and gives an empty job; a fatal assertion cannot
// be used in a function that returns a value.
TransformedJob ok(const PlotJob& job, const Driver& driver) {
  auto result = transform_job(job, driver);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  return result ? *result : TransformedJob{};
}

TEST(PlotUnits, RoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    double in;
    std::int64_t out;
  } cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999999999999996, 2},
      {-0.5, -1},
      {0.49999999999999994, 0},
      {std::nan(""), 0},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {9223372036854775807.0, std::numeric_limits<std::int64_t>::max()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
  };
  // 0.49999999999999994 catches rounding by floor(x + 0.5), where the sum itself rounds up to 1.0.
  // 9223372036854775807 has no double of its own and becomes 2^63, so it meets the upper limit.
  for (const Case& c : cases) EXPECT_EQ(round_plu(c.in), c.out) << c.in;
}

TEST(Transform, ClosedSquareLosesItsClosingPointOpenPathKeepsIt) {
  const Driver d = fixture_driver();
  const std::vector<JobPoint> five{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}};
  auto t = ok(fixture_job({contour("closed", five, true), contour("open", five, false)}), d);
  ASSERT_EQ(t.pieces.size(), 2u);
  EXPECT_EQ(t.pieces[0].points, pts({{1016, 1016}, {2032, 1016}, {2032, 2032}, {1016, 2032}}));
  // The fifth point equals the first but not its neighbour, so merging consecutive points leaves
  // it in place.
  EXPECT_EQ(t.pieces[1].points.size(), 5u);
  EXPECT_TRUE(t.dropped.empty());
}

TEST(Transform, PieceCarriesContourFacts) {
  const Driver d = fixture_driver();
  auto t = ok(fixture_job({contour("a", {{0, 1}, {1, 1}}, false, "#ff0000", "door"),
                           contour("b", {{0, 2}, {1, 2}}, false, "#00ff00", "")}),
              d);
  ASSERT_EQ(t.pieces.size(), 2u);
  EXPECT_EQ(t.pieces[0].key, "door");
  EXPECT_EQ(t.pieces[1].key, "b");
  EXPECT_EQ(t.pieces[0].colour, "#ff0000");
  EXPECT_EQ(t.pieces[1].contour, std::optional<std::size_t>(1));
  EXPECT_FALSE(t.pieces[0].reversed);
}

TEST(Transform, PointsThatRoundTogetherMerge) {
  const Driver d = fixture_driver();
  auto t = ok(fixture_job({contour("a", {{1.0, 1}, {1.0001, 1}, {2, 1}})}), d);
  ASSERT_EQ(t.pieces.size(), 1u);
  // 1.0001 in is 1016.1016 units and rounds to the same 1016 as the point before it.
  EXPECT_EQ(t.pieces[0].points, pts({{1016, 1016}, {2032, 1016}}));
}

TEST(Transform, CollapsedContourIsDroppedOnceWhateverTheCopies) {
  const Driver d = fixture_driver();
  PlotJob job = fixture_job({contour("dot", {{1, 1}, {1.0001, 1}, {1, 1.0001}}, true),
                             contour("line", {{0, 2}, {3, 2}}), contour("empty", {})});
  job.settings.copies = 3;
  auto t = ok(job, d);
  // Copy 0 alone decides what is dropped, so three copies still report each contour once. An
  // offset of 0.0001 in is about a tenth of a unit, which leaves "dot" with one point.
  ASSERT_EQ(t.dropped.size(), 2u);
  EXPECT_EQ(t.dropped[0], (DroppedContour{"dot", 1}));
  EXPECT_EQ(t.dropped[1], (DroppedContour{"empty", 0}));
  EXPECT_EQ(contour_dropped_warning(t.dropped[0]),
            (PlotWarning{PlotWarningCode::CONTOUR_DROPPED,
                         "\"dot\" collapsed to 1 distinct plotter step(s) and was not cut. A contour "
                         "smaller than one step of the machine cannot be cut, and leaving it out "
                         "silently sends an operator hunting for a part that never existed.",
                         "dot"}));
  ASSERT_EQ(t.pieces.size(), 3u);
  for (const auto& p : t.pieces) EXPECT_EQ(p.id, "line");
}

TEST(Transform, CopiesAreLaidAlongTheRollOneInchApart) {
  const Driver d = fixture_driver();
  for (std::uint32_t copies : {0u, 1u, 3u}) {
    PlotJob job = fixture_job({contour("line", {{0, 1}, {10, 1}})});
    job.settings.copies = copies;
    auto t = ok(job, d);
    // The stride is the drawing's extent along x plus 1 in: 10 - 0 + 1 = 11, or 11176 units. It is
    // computed for a single copy too, which copies_one_by_one relies on.
    EXPECT_DOUBLE_EQ(t.copy_stride_in, 11.0);
    const std::uint32_t expected = copies == 0 ? 1 : copies;
    ASSERT_EQ(t.pieces.size(), expected);
    const std::int64_t shifts[] = {0, 11176, 22352};  // 0, 11 and 22 in
    for (std::uint32_t c = 0; c < expected; ++c) {
      EXPECT_EQ(t.pieces[c].copy, c);
      EXPECT_EQ(t.pieces[c].points.front(), (PlotterPoint{shifts[c], 1016}));
      EXPECT_EQ(t.pieces[c].points.back(), (PlotterPoint{shifts[c] + 10160, 1016}));
    }
  }
}

TEST(Transform, CopiesAreCopyMajor) {
  const Driver d = fixture_driver();
  PlotJob job = fixture_job({contour("a", {{0, 1}, {1, 1}}), contour("b", {{0, 2}, {1, 2}})});
  job.settings.copies = 2;
  auto t = ok(job, d);
  ASSERT_EQ(t.pieces.size(), 4u);
  const char* ids[] = {"a", "b", "a", "b"};
  const std::uint32_t copy[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.pieces[i].id, ids[i]);
    EXPECT_EQ(t.pieces[i].copy, copy[i]);
  }
}

TEST(Transform, AxisSwapComesAfterTheCopyShiftSoCopiesMoveAcross) {
  const Driver d = fixture_driver();
  PlotJob job = fixture_job({contour("line", {{0, 1}, {10, 1}})});
  job.blank = Blank{100, 40, 0};
  job.settings.copies = 2;
  job.settings.axis_swap = true;
  auto t = ok(job, d);
  ASSERT_EQ(t.pieces.size(), 2u);
  // (x1, y1) becomes (y1 - A, x1 + A): the feed coordinate is the drawing's y.
  EXPECT_EQ(t.pieces[0].points, pts({{1016, 0}, {1016, 10160}}));
  // The shift of 11 in was added to x before the swap, so it turns up in the across coordinate: 0
  // and 10 become 11 and 21 in, while the feed stays at 1 in.
  EXPECT_EQ(t.pieces[1].points, pts({{1016, 11176}, {1016, 21336}}));
}

TEST(Transform, MirrorAndBlankDatum) {
  const Driver d = fixture_driver();
  PlotJob job = fixture_job({contour("line", {{0, 6}, {1, 7}})});
  job.blank = Blank{100, 20, 5};  // the blank spans y 5 .. 25
  auto plain = ok(job, d);
  // Across is measured from the blank's top edge at 5, so y 6 and 7 become 1 and 2 in.
  EXPECT_EQ(plain.pieces[0].points, pts({{0, 1016}, {1016, 2032}}));
  job.settings.mirror = true;  // about y = 15: 6 -> 24, 7 -> 23
  auto mirrored = ok(job, d);
  // Mirroring gives 2 x 5 + 20 - 6 = 24, and taking off the edge at 5 leaves 19 in.
  EXPECT_EQ(mirrored.pieces[0].points, pts({{0, 19 * 1016}, {1016, 18 * 1016}}));
  job.settings.mirror = false;
  job.settings.move_offset_in = {2, 0.5};
  auto moved = ok(job, d);
  EXPECT_EQ(moved.pieces[0].points, pts({{2032, 1524}, {3048, 2540}}));
}

TEST(Transform, StartRotation) {
  const Driver d = fixture_driver();
  const std::vector<JobPoint> ring{{0, 2}, {1, 3}, {2, 3}, {3, 1}, {1, 0}};
  struct Case {
    PlotStartPoint start;
    bool closed;
    JobPoint first;
  } cases[] = {
      {PlotStartPoint::current, true, {0, 2}},
      {PlotStartPoint::bottom, true, {1, 3}},  // greatest y, earlier of the two
      {PlotStartPoint::top, true, {1, 0}},
      {PlotStartPoint::left, true, {0, 2}},
      {PlotStartPoint::right, true, {3, 1}},
      {PlotStartPoint::bottom, false, {0, 2}},  // open paths keep their order
  };
  for (const Case& c : cases) {
    PlotJob job = fixture_job({contour("r", ring, c.closed)});
    job.settings.start_point = c.start;
    auto t = ok(job, d);
    ASSERT_EQ(t.pieces.size(), 1u);
    EXPECT_EQ(t.pieces[0].points.front(),
              (PlotterPoint{round_plu(c.first[0] * 1016), round_plu(c.first[1] * 1016)}))
        << word(c.start);
    EXPECT_EQ(t.pieces[0].points.size(), 5u);
  }
  // A closed contour of two points is not rotated.
  PlotJob two = fixture_job({contour("two", {{0, 1}, {1, 2}}, true)});
  two.settings.start_point = PlotStartPoint::bottom;
  // Rotation would have brought (1, 2), with the greater y, to the front.
  EXPECT_EQ(ok(two, d).pieces[0].points.front(), (PlotterPoint{0, 1016}));
}

TEST(Transform, AcrossDirectionsAndCorners) {
  PlotJob job = fixture_job({contour("line", {{1, 2}, {3, 5}})});  // blank 24 in across
  auto across = [&](OriginCorner corner, AcrossPositive positive, bool flip, FeedAxis feed) {
    Driver d = fixture_driver();
    d.geometry.origin = Origin{corner, positive};
    d.geometry.flip_across = flip;
    d.geometry.feed_axis = feed;
    // One copy means no range checks, so the centre corner's negative values, such as 2 - 12 = -10
    // in, come back instead of a refusal.
    return ok(job, d).pieces.at(0).points;
  };
  const auto ll = across(OriginCorner::lower_left, AcrossPositive::away, false, FeedAxis::x);
  EXPECT_EQ(ll, pts({{1016, 2032}, {3048, 5080}}));
  // The two reversals cancel.
  EXPECT_EQ(across(OriginCorner::lower_right, AcrossPositive::toward_operator, false, FeedAxis::x), ll);
  // The flip is an inequality of toward_operator and flip_across, so setting both amounts to
  // setting neither. With lower_right above, the corner's own reversal undoes the flip instead.
  EXPECT_EQ(across(OriginCorner::lower_left, AcrossPositive::toward_operator, true, FeedAxis::x), ll);
  // One reversal measures from the other long edge: 24 - 2 = 22, 24 - 5 = 19.
  const auto flipped = pts({{1016, 22 * 1016}, {3048, 19 * 1016}});
  EXPECT_EQ(across(OriginCorner::lower_right, AcrossPositive::away, false, FeedAxis::x), flipped);
  EXPECT_EQ(across(OriginCorner::lower_left, AcrossPositive::away, true, FeedAxis::x), flipped);
  // Centre: the middle of the blank is across 0, the half nearer the top edge negative.
  EXPECT_EQ(across(OriginCorner::centre, AcrossPositive::away, false, FeedAxis::x),
            pts({{1016, -10 * 1016}, {3048, -7 * 1016}}));
  // Feed along Y exchanges the machine axes.
  EXPECT_EQ(across(OriginCorner::lower_left, AcrossPositive::away, false, FeedAxis::y),
            pts({{2032, 1016}, {5080, 3048}}));
}

TEST(Transform, RoundsHalfUnitsAwayFromZero) {
  Driver d = fixture_driver();
  d.geometry.plu_per_inch = 2;
  auto t = ok(fixture_job({contour("h", {{1.25, 0}, {-1.25, 0.75}})}), d);
  // At 2 units per inch 1.25 in is 2.5 units and 0.75 in is 1.5, halves that a double holds
  // exactly; -2.5 must go to -3, not -2.
  EXPECT_EQ(t.pieces[0].points, pts({{3, 0}, {-3, 2}}));
}

TEST(Transform, UpperOriginCornersAreRefused) {
  for (OriginCorner corner : {OriginCorner::upper_left, OriginCorner::upper_right}) {
    Driver d = fixture_driver();
    d.geometry.origin.corner = corner;
    auto r = transform_job(fixture_job({square("s", 0, 0, 1)}), d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), plot_error_new(PlotErrorKind::UNSUPPORTED_ORIGIN,
                                        "an upper origin corner has no datum on a roll of "
                                        "indefinite length"));
    // Without any point nothing is mapped, so nothing is refused here.
    EXPECT_TRUE(transform_job(fixture_job({contour("e", {})}), d).has_value());
  }
}

TEST(Transform, NonFiniteCoordinatesAreRefusedNotSentToTheOrigin) {
  const Driver d = fixture_driver();
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  {
    auto r = transform_job(fixture_job({square("good", 0, 0, 1), contour("bad", {{0, 1}, {nan, 1}})}), d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              plot_error_with_subject(PlotErrorKind::COORDINATE_RANGE,
                                      "\"bad\" reaches (nan, 1016) plotter units, which is no "
                                      "position on any machine. Check the contour's points, the "
                                      "blank and the Move X/Y offset.",
                                      "bad"));
  }
  {
    PlotJob job = fixture_job({square("first", 0, 0, 1), square("second", 2, 0, 1)});
    job.settings.move_offset_in = {0, inf};
    auto r = transform_job(job, d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, PlotErrorKind::COORDINATE_RANGE);
    EXPECT_EQ(r.error().subject, std::optional<std::string>("first"));
    EXPECT_NE(r.error().message.find("(0, inf)"), std::string::npos) << r.error().message;
  }
  {
    // A finite value past the 64-bit range saturates; that is for the range checks.
    auto t = ok(fixture_job({contour("far", {{0, 1}, {1e300, 1}})}), d);
    // 1e300 times 1016 is still finite, so the finiteness test lets it through and round_plu stops
    // it at the limit.
    EXPECT_EQ(t.pieces[0].points[1].x, std::numeric_limits<std::int64_t>::max());
  }
  {
    // A copy shift that overflows to infinity in a late copy is refused with that copy's point.
    PlotJob job = fixture_job({contour("wide", {{-1e308, 1}, {1e308, 1}})});
    job.settings.copies = 2;
    auto r = transform_job(job, d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, PlotErrorKind::COORDINATE_RANGE);
    EXPECT_EQ(r.error().subject, std::optional<std::string>("wide"));
  }
}

// The compiler's range checks over laid-out groups, written plainly.
std::optional<PlotError> range_check(std::vector<ToolGroup> groups, const PlotJob& job,
                                     const Driver& d) {
  // The border joins before the walk, so its corners are tested after the pieces and widen the
  // bounds for the reach check.
  add_weed_border(groups, job.settings.weed_border, d);
  std::optional<PlotBounds> bounds;
  for (const auto& g : groups) {
    for (const auto& piece : g.pieces) {
      for (const auto& p : piece.points) {
        // The first bad point wins, in order of group, piece and point; the reach is looked at
        // once every point has passed. transform_job must reproduce this order for many copies.
        if (auto e = point_range_refusal(piece.id, p, d)) return e;
        if (!bounds) {
          bounds = PlotBounds{p.x, p.y, p.x, p.y};
        } else {
          bounds->include(p);
        }
      }
    }
  }
  if (!bounds) return std::nullopt;
  return reach_refusal(*bounds, job.blank, d);
}

// Copies laid out one at a time: copy c is the job with c strides added to x.
std::vector<PlotPiece> copies_one_by_one(const PlotJob& job, const Driver& d) {
  PlotJob one = job;
  one.settings.copies = 1;
  // Taken from transform_job itself and applied below with the same arithmetic, so that shifted
  // coordinates agree to the last bit and round alike.
  const double stride = ok(one, d).copy_stride_in;
  std::vector<PlotPiece> all;
  for (std::uint32_t c = 0; c < job.settings.copies; ++c) {
    PlotJob shifted = one;
    for (auto& contour : shifted.contours) {
      for (auto& p : contour.points) p[0] = c == 0 ? p[0] : p[0] + static_cast<double>(c) * stride;
    }
    for (PlotPiece& piece : ok(shifted, d).pieces) {
      // Each shifted job numbers its pieces as copy 0, so the real number is restored for
      // comparison with the multi-copy result.
      piece.copy = c;
      all.push_back(std::move(piece));
    }
  }
  return all;
}

TEST(Transform, ManyCopiesGiveTheRangeChecksRefusalWithoutLayingThemOut) {
  // The drawing spans x 0 to 7, so the stride is 8 in and n copies extend to 8n - 1 in. With a
  // feed limit of 60 in, 5 copies end at 39 and pass, while 8 end at 63 and are refused.
  struct Case {
    const char* name;
    void (*setup)(PlotJob&, Driver&);
  } cases[] = {
      {"along the roll past the machine length",
       [](PlotJob&, Driver& d) { d.limits.max_feed_in = 60; }},
      {"past the parser's coordinate",
       [](PlotJob&, Driver& d) { d.limits.max_coordinate_plu = 40000; }},
      {"swapped copies past the machine width",
       [](PlotJob& j, Driver& d) {
         j.settings.axis_swap = true;
         // The wide blank leaves the machine's 40 in as the limit that decides: 5 copies reach 39
         // in across and 8 reach 63.
         j.blank.height_in = 1000;
         d.limits.max_across_in = 40;
       }},
      {"swapped copies past the blank",
       [](PlotJob& j, Driver&) { j.settings.axis_swap = true; }},
      {"swapped and mirrored copies behind the origin",
       [](PlotJob& j, Driver& d) {
         j.settings.axis_swap = true;
         j.settings.mirror = true;
         // Across becomes 40 - x: 5 copies end at 40 - 39 = 1 in. With more, the first point
         // behind the origin is the second of "near" in copy 5, at 40 - 42 = -2 in.
         j.blank.height_in = 40;
         d.limits.max_across_in = 200;
       }},
      {"centre corner with swapped copies",
       [](PlotJob& j, Driver& d) {
         j.settings.axis_swap = true;
         j.blank.height_in = 30;
         // Across is x + 20 - 15, the 15 being half the blank. The offset keeps copy 0 from
         // falling behind the centre datum; 3 copies then reach 28 of the 30 in, and 5 reach 44.
         j.settings.move_offset_in = {0, 20};
         d.geometry.origin.corner = OriginCorner::centre;
       }},
      {"second tool group reaches first but is checked second",
       [](PlotJob& j, Driver& d) {
         d.capabilities.tools = 2;
         j.settings.cut_by_colour = true;
         j.settings.tool_map = {ToolAssign{"#FF0000", 2}};
         j.contours[2].colour = "#ff0000";  // "far" reaches the limit a copy earlier
         // This is 20 in. In copy 2 "near" and "box" end exactly on it and pass, while "far"
         // stands at 21 and 23 in. With 5 copies the refusal still names "near", at 24 in in copy
         // 3, because its group is checked first.
         d.limits.max_coordinate_plu = 20320;
       }},
      {"weed border behind the origin",
       [](PlotJob& j, Driver&) { j.settings.weed_border = 0.25; }},
      {"weed border past the parser",
       [](PlotJob& j, Driver& d) {
         j.settings.weed_border = 2;
         j.settings.move_offset_in = {3, 3};
         // The pieces of 13 copies end at 103 + 3 = 106 in, or 107696 units, within the limit; the
         // border 2 in further out, at 109728, is what fails. The 3 in offset keeps the border's
         // near side at 1 in.
         d.limits.max_coordinate_plu = 108000;
       }},
  };
  const Driver base = fixture_driver();
  for (const Case& c : cases) {
    for (std::uint32_t copies : {2u, 3u, 5u, 8u, 13u}) {
      PlotJob job = fixture_job({contour("near", {{0, 0}, {2, 1}, {4, 0.5}}),
                                 square("box", 1, 2, 3, "part"),
                                 contour("far", {{5, 3}, {7, 4}})});
      job.settings.copies = copies;
      Driver d = base;
      c.setup(job, d);
      const auto laid_out = copies_one_by_one(job, d);
      const auto expected = range_check(group_by_tool(laid_out, job.settings, d), job, d);
      auto got = transform_job(job, d);
      if (expected) {
        ASSERT_FALSE(got.has_value()) << c.name << " copies " << copies;
        EXPECT_EQ(got.error(), *expected) << c.name << " copies " << copies;
      } else {
        ASSERT_TRUE(got.has_value()) << c.name << " copies " << copies << ": " << got.error().message;
        EXPECT_EQ(got->pieces, laid_out) << c.name << " copies " << copies;
      }
    }
  }
}

TEST(Transform, HugeCopiesAreRefusedFastWithTheSmallJobsError) {
  const Driver d = fixture_driver();
  const std::uint32_t copies = 4'000'000'000u;
  PlotJob huge = fixture_job({square("sq", 0, 0, 10)});
  huge.settings.copies = copies;
  const auto started = std::chrono::steady_clock::now();
  auto got = transform_job(huge, d);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // No point fails in copy 0 or in the last copy, so first_copy_where stops after those two and
  // has nothing to bisect. Work that grew with the number of copies would miss this bound by far.
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind, PlotErrorKind::OVER_MACHINE_LENGTH);

  // Two copies' worth of drawing: the first square and the last copy's square.
  const double shift = static_cast<double>(copies - 1) * 11.0;
  PlotJob small = fixture_job({square("sq", 0, 0, 10), square("sq", shift, 0, 10)});
  auto pieces = ok(small, d).pieces;
  const auto expected = range_check(group_by_tool(pieces, small.settings, d), small, d);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(got.error(), *expected);
  // The last copy starts at 3999999999 x 11 in, and its square adds 10.
  EXPECT_EQ(got.error().message,
            "the job runs 43999999999.0 in along the roll and the Fixture Cutter takes 2000.0 in");
}

TEST(Transform, HugeCopiesFindTheFirstFailingCopyByBisection) {
  // Swapped and mirrored copies move towards the origin across the roll; the
  // first copy to cross it is found without laying out the four billion.
  Driver d = fixture_driver();
  // Across is 500 - x, so copy 0 reaches 500 in; the wider machine leaves the origin as the limit
  // that fails.
  d.limits.max_across_in = 1000;
  PlotJob job = fixture_job({contour("near", {{0, 0}, {2, 1}, {4, 0.5}}), contour("far", {{5, 3}, {7, 4}})});
  job.settings.axis_swap = true;
  job.settings.mirror = true;
  job.blank.height_in = 500;
  std::optional<PlotError> first_small;
  for (std::uint32_t copies = 2; copies < 200 && !first_small; ++copies) {
    job.settings.copies = copies;
    auto r = transform_job(job, d);
    // Raising the count one at a time makes the newest copy the first to fail: copy 62 puts "far"
    // at 500 - (62 x 8 + 5) = -1 in, so the loop stops at 63 copies.
    if (!r) first_small = r.error();
  }
  ASSERT_TRUE(first_small.has_value());
  EXPECT_EQ(first_small->kind, PlotErrorKind::NEGATIVE_COORDINATE);
  job.settings.copies = 4'000'000'000u;
  auto huge = transform_job(job, d);
  ASSERT_FALSE(huge.has_value());
  // Bisection must arrive at the same point of copy 62, since the message holds its coordinates.
  EXPECT_EQ(huge.error(), *first_small);
}

TEST(Transform, CopiesBeyondEveryLimitAreStillBounded) {
  Driver d = fixture_driver();
  // No reach is greater than infinity, so the length check cannot refuse and the cap on laid-out
  // points has to.
  d.limits.max_feed_in = std::numeric_limits<double>::infinity();
  PlotJob job = fixture_job({square("sq", 0, 0, 10)});
  job.settings.copies = 4'000'000'000u;
  auto got = transform_job(job, d);
  ASSERT_FALSE(got.has_value());
  // The total does not fit in 32 bits, so the expected text also depends on the product being
  // formed in 64.
  EXPECT_EQ(got.error(), plot_error_new(PlotErrorKind::COORDINATE_RANGE,
                                        "the job asks for 4000000000 copies of 4 points, "
                                        "16000000000 points in all, and one job lays out at most "
                                        "5000000"));
}

}  // namespace
}  // namespace zeft::plotter
