/*
 * Pins the calibration file's text and the arithmetic, notes and refusals of apply_calibration.
 * The helpers driver_at and measured build a driver and a record that belong together, so a test
 * changes only the values it is about. Most messages are compared in full, which means that
 * rewording one in the implementation has to be matched here.
 */
#include "driver/calibration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/parse_driver.hpp"
#include "test_support/driver_texts.hpp"

namespace zeft::plotter {
namespace {

// The date and the inferred confidence are planted so that tests can see them cleared, kept or
// overwritten.
Driver driver_at(std::uint32_t plu, FeedAxis axis = FeedAxis::x,
                 DriverStatus status = DriverStatus::untested) {
  auto parsed = parse_driver(test::minimal_hpgl().text());
  // EXPECT is used because ASSERT returns without a value, which does not compile in a function
  // that returns a Driver.
  EXPECT_TRUE(parsed);
  Driver d = parsed->driver;
  d.geometry.plu_per_inch = plu;
  d.geometry.feed_axis = axis;
  d.status = status;
  d.verified_on = "2024-01-01";
  d.confidence["geometry.feed_axis"] = ConfidenceLevel::inferred;
  return d;
}

// The id and revision must equal those of the minimal driver, or apply_calibration would refuse
// before doing any arithmetic. By default the notch is at neither far end.
CalibrationRecord measured(double f, double c, bool feed_end = false, bool across_far = false) {
  CalibrationRecord r;
  r.driver_id = "mini-hpgl";
  r.driver_revision = 1;
  r.measured_on = "2024-06-01";
  r.measured_feed_in = f;
  r.measured_across_in = c;
  r.notch_feed_end = feed_end;
  r.notch_across_far = across_far;
  r.note = "measured on the bench";
  return r;
}

// Shared by the worked example and one refusal. The edges give about 1026.26 and 1016, whose mean
// of 1021.13 rounds to 1021.
const std::string kScaleNote1021 =
    "it measured 9.900 in along the roll and 6.000 in across where 10.000 × 6.000 was asked for, "
    "so this machine runs 1021 plotter units per inch and not 1016.";

TEST(Calibration, HeaderIs422BytesAndTheFileReadsBack) {
  EXPECT_EQ(calibration_file_header().size(), 422u);
  // The three records cover a decimal fraction, a very small number written with an exponent and
  // both flags set, and whole numbers that need a ".0" added.
  for (CalibrationRecord r :
       {measured(9.9, 6.0), measured(0.1, 1e-7, true, true), measured(10, 6)}) {
    // Brings together a quote, a backslash, a newline, a tab and a letter outside ASCII, so both
    // the escaping and the plain copying of bytes are exercised.
    r.note = "a \"quoted\" note\\ with\nlines, tabs\t and ü";
    std::string text = write_calibration_toml(r);
    EXPECT_EQ(text.substr(0, 422), calibration_file_header());
    auto back = read_calibration_toml(text);
    ASSERT_TRUE(back) << back.error();
    // The comparison is exact for the doubles too, so the written digits must lead back to the
    // same value.
    EXPECT_EQ(*back, r);
  }
  // Fixes the key order and the form of whole numbers, starting right after the header's 422
  // bytes.
  EXPECT_EQ(write_calibration_toml(measured(10, 6)).substr(422),
            "schema = 1\n"
            "driver_id = \"mini-hpgl\"\n"
            "driver_revision = 1\n"
            "measured_on = \"2024-06-01\"\n"
            "measured_feed_in = 10.0\n"
            "measured_across_in = 6.0\n"
            "notch_feed_end = false\n"
            "notch_across_far = false\n"
            "note = \"measured on the bench\"\n");
}

TEST(Calibration, FileReadingRefusals) {
  // Holds the seven required keys and leaves out measured_on and note. The lengths are written as
  // integers on purpose, to show that a float field accepts them.
  const std::string base =
      "schema = 1\ndriver_id = \"d\"\ndriver_revision = 2\nmeasured_feed_in = 10\n"
      "measured_across_in = 6\nnotch_feed_end = false\nnotch_across_far = true\n";
  auto ok = read_calibration_toml(base);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->measured_on, "");
  EXPECT_EQ(ok->note, "");
  EXPECT_EQ(ok->measured_feed_in, 10.0);

  auto tenth = read_calibration_toml(base + "operator = \"x\"\n");
  ASSERT_FALSE(tenth);
  EXPECT_TRUE(tenth.error().ends_with(
      "unknown field `operator`, expected one of `schema`, `driver_id`, `driver_revision`, "
      "`measured_on`, `measured_feed_in`, `measured_across_in`, `notch_feed_end`, "
      "`notch_across_far`, `note`\n"))
      << tenth.error();
  EXPECT_EQ(tenth.error().rfind("TOML parse error at line 8, column 1\n", 0), 0u);

  // Without quotes this is a TOML date and not a string, so the text field refuses it.
  auto date = read_calibration_toml(base + "measured_on = 2024-06-01\n");
  ASSERT_FALSE(date);
  EXPECT_TRUE(date.error().ends_with("invalid type: map, expected a string\n")) << date.error();

  // A repeated key is refused even though both values are the same.
  auto twice = read_calibration_toml(base + "schema = 1\n");
  ASSERT_FALSE(twice);
  EXPECT_TRUE(twice.error().ends_with("duplicate key `schema` in document root\n"));

  // Six required keys are absent, and the error names the first of them in the field table's
  // order.
  auto missing = read_calibration_toml("schema = 1\n");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "missing field `driver_id`\n");
}

TEST(Calibration, WorkedExample) {
  Driver d = driver_at(1016);
  // The estimates differ by about 10.26 and one percent of their mean is about 10.21, so the
  // disagreement note only just appears. It comes before the scale note because the spread is
  // tested first.
  auto notes = apply_calibration(d, measured(9.9, 6.0));
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(*notes,
            (std::vector<std::string>{
                "the two edges imply different scales (1026.3 along and 1016.0 across). A cutter "
                "has one resolution, so this is a machine that is not square, a mis-measured "
                "edge, or the two axes are not what the driver says they are — the mean is used "
                "and the square should be cut again.",
                kScaleNote1021}));
  EXPECT_EQ(d.geometry.plu_per_inch, 1021u);
  EXPECT_EQ(d.geometry.feed_axis, FeedAxis::x);
  EXPECT_EQ(d.status, DriverStatus::calibrated);
  EXPECT_EQ(d.verified_on, "");
  for (const char* path : {"geometry.plu_per_inch", "geometry.flip_across",
                           "geometry.origin.corner", "geometry.feed_axis"}) {
    EXPECT_EQ(d.confidence.at(path), ConfidenceLevel::measured) << path;
  }
  // The corner keeps its value although its confidence has just been raised to measured.
  EXPECT_EQ(d.geometry.origin.corner, OriginCorner::lower_left);
}

TEST(Calibration, ExactMeasuresChangeNothingButTheRecordOfThem) {
  Driver d = driver_at(1016, FeedAxis::x, DriverStatus::verified);
  auto notes = apply_calibration(d, measured(10, 6));
  ASSERT_TRUE(notes);
  EXPECT_TRUE(notes->empty());
  EXPECT_EQ(d.geometry.plu_per_inch, 1016u);
  EXPECT_EQ(d.status, DriverStatus::verified);  // verified stays verified
  EXPECT_EQ(d.verified_on, "2024-01-01");
  // This path started as inferred, so the change shows that confidence is raised even when no
  // geometry value moves.
  EXPECT_EQ(d.confidence.at("geometry.feed_axis"), ConfidenceLevel::measured);
}

TEST(Calibration, SwappedEdgesExchangeTheFeedAxis) {
  Driver d = driver_at(1016);
  // The ratio 10 / 6 matches the exchanged figure exactly. Once the asked lengths are swapped,
  // both edges give 1016, so no scale note follows.
  auto notes = apply_calibration(d, measured(6, 10));
  ASSERT_TRUE(notes);
  EXPECT_EQ(*notes, std::vector<std::string>{
                        "the 10 in edge came out across the roll and the 6 in edge along it, so "
                        "this machine feeds on the other axis: `feed_axis` becomes Y. That is "
                        "what the figure is a rectangle for — a square cannot tell the two "
                        "apart."});
  EXPECT_EQ(d.geometry.feed_axis, FeedAxis::y);
  EXPECT_EQ(d.geometry.plu_per_inch, 1016u);

  // The midpoint between the two aspect ratios keeps the axis.
  Driver tie = driver_at(1016);
  // With a feed edge of 1.0 the across edge is itself the ratio. The two scale estimates are far
  // apart here, but that gives a note and not a refusal, so only the axis is checked.
  double midpoint = (0.6 + 1.6666666666666667) / 2;
  ASSERT_TRUE(apply_calibration(tie, measured(1.0, midpoint)));
  EXPECT_EQ(tie.geometry.feed_axis, FeedAxis::x);
}

TEST(Calibration, IgnoredEdgesAndTheOnePercentBoundary) {
  // One unusable edge: the note names it, written as a shop would read it.
  const std::pair<double, const char*> one_edge_cases[] = {
      {0.0, "the edge along the roll was recorded as 0 in and was ignored"},
      {-0.0, "the edge along the roll was recorded as 0 in and was ignored"},
  };
  for (const auto& [feed, note] : one_edge_cases) {
    Driver one_edge = driver_at(1016);
    auto a = apply_calibration(one_edge, measured(feed, 6));
    ASSERT_TRUE(a) << feed;
    EXPECT_EQ(*a, std::vector<std::string>{note}) << feed;
    EXPECT_EQ(one_edge.geometry.plu_per_inch, 1016u) << feed;
  }

  Driver none = driver_at(1016);
  // A negative length and NaN are both unusable. The call still succeeds, with the scale kept and
  // a third note that says so.
  auto b = apply_calibration(none, measured(-1.5, std::numeric_limits<double>::quiet_NaN()));
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (std::vector<std::string>{
                    "the edge along the roll was recorded as -1.5 in and was ignored",
                    "the edge across the roll was recorded as NaN in and was ignored",
                    "no usable measurement; the scale is unchanged"}));

  // Estimates 201 and 199: they differ by exactly 1 % of their mean 200.
  Driver boundary = driver_at(39999);
  auto c = apply_calibration(boundary, measured(1990, 1206));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 1u);
  EXPECT_EQ(boundary.geometry.plu_per_inch, 200u);
  Driver beyond = driver_at(39999);
  // One more inch across lowers the second estimate to about 198.8. The difference of about 2.2 is
  // now over the limit, and a second note appears.
  auto e = apply_calibration(beyond, measured(1990, 1207));
  ASSERT_TRUE(e);
  ASSERT_EQ(e->size(), 2u);
  EXPECT_EQ((*e)[0].rfind("the two edges imply different scales (201.0 along and 198.8 across).", 0), 0u);

  // A mean of 1020.5 rounds away from zero.
  Driver half = driver_at(2041);
  ASSERT_TRUE(apply_calibration(half, measured(20, 0)));
  EXPECT_EQ(half.geometry.plu_per_inch, 1021u);
}

TEST(Calibration, RefusalsLeaveTheDriverUnchanged) {
  const Driver original = driver_at(1016);
  struct Case {
    const char* name;
    CalibrationRecord record;
    std::string message;
  };
  // The edges are ideal in this record and the next, so only the id or the revision can cause the
  // refusal.
  CalibrationRecord other_id = measured(10, 6);
  other_id.driver_id = "other";
  CalibrationRecord other_rev = measured(10, 6);
  other_rev.driver_revision = 7;
  const std::string wrong_end =
      "the notch came out at the wrong end along the roll. Nothing here can derive that: on a "
      "roll the feed datum is wherever the job started, so this means the axis mapping or the "
      "origin corner is wrong, and it is settled by the pen-up axis probe (bench step B6) rather "
      "than by a cut square.";
  const std::string far_note =
      "the notch came out at the far edge of the film, so the across axis runs the other way and "
      "`flip_across` becomes true. Note that a `lower-right` origin produces an identical cut — "
      "the two are indistinguishable from the film — so confirm ORIGIN POINT on the panel rather "
      "than assuming this settled it.";
  // The cases follow the order of the checks only loosely, but the text within a message does keep
  // the order in which notes are added: spread, scale, across edge, then wrong end. For the scale
  // cases, an edge of 100000 in gives 0.1016, which rounds to 0, and 1e-300 in gives a number far
  // above the 32-bit range.
  const std::vector<Case> cases = {
      {"other driver", other_id, "this calibration was measured for `other` and the driver is `mini-hpgl`"},
      {"other revision", other_rev,
       "this calibration was measured against revision 7 of `mini-hpgl` and the installed driver "
       "is revision 1. The description of the machine has changed since the square was cut, so "
       "cut it again."},
      {"wrong end alone", measured(10, 6, true), "the square did not settle this machine: " + wrong_end},
      {"wrong end after other notes", measured(9.9, 6.0, true, true),
       "the square did not settle this machine: the two edges imply different scales (1026.3 "
       "along and 1016.0 across). A cutter has one resolution, so this is a machine that is not "
       "square, a mis-measured edge, or the two axes are not what the driver says they are — the "
       "mean is used and the square should be cut again. " + kScaleNote1021 + " " + far_note +
           " " + wrong_end},
      {"scale of zero", measured(100000, 0),
       "the square did not settle this machine: the edge across the roll was recorded as 0 in and "
       "was ignored it measured 100000.000 in along the roll and 0.000 in across where 10.000 × "
       "6.000 was asked for, so this machine runs 0 plotter units per inch and not 1016. the "
       "measured edges give 0 plotter units per inch, which cannot be right — measure both edges "
       "again."},
      {"scale at the top of its range", measured(1e-300, 0),
       "the square did not settle this machine: the edge across the roll was recorded as 0 in and "
       "was ignored it measured 0.000 in along the roll and 0.000 in across where 10.000 × 6.000 "
       "was asked for, so this machine runs 4294967295 plotter units per inch and not 1016. the "
       "measured edges give 4294967295 plotter units per inch, which cannot be right — measure "
       "both edges again."},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one case from affecting the next.
    Driver d = original;
    auto r = apply_calibration(d, c.record);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
    // Comparing the whole driver, not just its geometry, shows that a refusal leaves no partial
    // update in status, date or confidence either.
    EXPECT_EQ(d, original) << c.name;
  }
}

}  // namespace
}  // namespace zeft::plotter
