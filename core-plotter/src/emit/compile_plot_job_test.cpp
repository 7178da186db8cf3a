/*
 * Compiles small jobs of squares and lines against minimal HP-GL and DM/PL drivers and compares
 * the streams, digests, figures, warnings and refusals with values worked out by hand. Driver
 * texts pass through the real parser. A test then changes single fields of the driver or job, and
 * the compiler's result is read whole or split into statements. The job must name its driver's id
 * and revision, and its witness must match the size of its contours, so a test that replaces the
 * contours usually has to restate the witness as well. Nothing is shared between tests but two
 * constant prefixes.
 */
#include "emit/compile_plot_job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "driver/parse_driver.hpp"
#include "emit/calibration_gate.hpp"
#include "emit/emit_cuts.hpp"
#include "test_support/driver_texts.hpp"

namespace zeft::plotter {
namespace {

// A minimal HP-GL machine whose templates carry no terminator of their own, so
// every statement of the stream is the template's text, ";" and a line feed.
Driver golden_hpgl() {
  // Replacing the command and end-of-job tables whole fixes every statement the expected streams
  // rely on: "IN" opens, "PU" and "PD" move, and "PU0,0" closes. Changing a template here shifts
  // the byte counts and digests below, and also the tests that read a statement by its position.
  auto parsed = parse_driver(
      test::minimal_hpgl()
          .set("commands", "commands = { initialise = [\"IN\"], move_up = \"PU{x},{y}\", "
                           "move_down = \"PD{x},{y}\", terminate = [\"PU0,0\"] }")
          .set("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }] }")
          .text());
  EXPECT_TRUE(parsed) << parsed.error().message;
  return parsed->driver;
}

Driver golden_dmpl() {
  auto parsed = parse_driver(
      test::minimal_dmpl()
          .set("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }] }")
          .text());
  EXPECT_TRUE(parsed) << parsed.error().message;
  return parsed->driver;
}

// Only the four corners are stored, starting at (x, y) and going along the first axis. The closing
// side follows from `closed`, so the stream holds four pen-down moves and the last one returns to
// the first corner. That is why a cut of this shape ends where it began, a fact the lift, travel
// and back-feed figures below depend on.
Contour closed_square(std::string id, double x, double y, double side, std::string colour = "#009846") {
  Contour c;
  c.id = std::move(id);
  c.colour = std::move(colour);
  c.closed = true;
  c.points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  return c;
}

// One closed 1 x 1 in square with its corner at (1, 1) in on a 24 in blank.
PlotJob square_job(const Driver& d) {
  // Id and revision are copied from the driver so that the identity checks pass, and the witness
  // of 1 x 1 in agrees with the square. From this valid base a test can break one thing and know
  // which check answers. Copies and passes are both 1, so each contour is cut once unless a test
  // says otherwise.
  PlotJob job;
  job.driver_id = d.id;
  job.driver_revision = d.revision;
  job.settings.copies = 1;
  job.settings.multi_cut = 1;
  job.settings.sort = PlotSort::database;
  job.settings.start_point = PlotStartPoint::current;
  job.blank = Blank{10, 24, 0};
  job.contours = {closed_square("sq", 1, 1, 1)};
  job.witness = Extents{1, 1};
  job.tolerance_in = 0.005;
  return job;
}

// Splits at line feeds and leaves them out of the pieces. An empty line in the middle stays as an
// empty string, while text after the last line feed is kept as one more piece. A stream that ends
// in a line feed therefore gains no empty piece at the end, which matters to the tests that count
// statements from the back.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      out.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < bytes.size()) out.push_back(bytes.substr(start));
  return out;
}

// The bytes are requested here because nearly all callers read the stream. A refusal is recorded
// as a failure with its message and gives an empty job, so a caller that goes on to the bytes
// should first assert that they are present.
CompiledJob compiled(const PlotJob& job, const Driver& d) {
  auto r = compile_plot_job(job, d, true);
  EXPECT_TRUE(r) << r.error().message;
  return r ? *r : CompiledJob{};
}

// The escape character is followed by a semicolon, which is not a hex digit, so `\x1b` ends there.
// The three lines take 6, 23 and 6 bytes, 35 together, and both prefixes have that length because
// the language names are equally long.
const std::string kHpglSwitch = std::string("\x1b;@:\r\nSET EMULATION = HPGL.\r\nEND.\r\n");
const std::string kDmplSwitch = std::string("\x1b;@:\r\nSET EMULATION = DMPL.\r\nEND.\r\n");

TEST(CompilePlotJob, GoldenHpglSquare) {
  // At 1016 units per inch the square's corners are 1016 and 2032. The stream:
  //   "IN;\n"                        4 bytes
  //   "PU1016,1016;\n"              13 bytes  pen up to the first corner
  //   "PD2032,1016;\n" and three more of 13 bytes each: 52 bytes, the closing side included
  //   "PU1016,1016;\n"              13 bytes  the closing lift where the cut ended
  //   "PU0,0;\n"                     7 bytes  terminate
  // 4 + 13 + 52 + 13 + 7 = 89 bytes; the Summa switch adds 35: 124.
  const std::string expected =
      "IN;\nPU1016,1016;\nPD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\n"
      "PU1016,1016;\nPU0,0;\n";
  Driver d = golden_hpgl();
  CompiledJob plain = compiled(square_job(d), d);
  ASSERT_TRUE(plain.bytes);
  EXPECT_EQ(*plain.bytes, expected);
  EXPECT_EQ(plain.bytes_len, 89u);
  EXPECT_EQ(plain.sha256, "7670aa4168e8237d7e09e544a23c56342934ffd9efeb1a17099b2b976e5df9a1");
  EXPECT_TRUE(plain.warnings.empty());
  EXPECT_FALSE(plain.gate_reason);
  EXPECT_EQ(plain.order, (std::vector<OrderEntry>{{"sq", 0, false}}));

  // With HP-GL the switch is only put in front and the rest stays byte for byte the same. Length
  // and digest cover the whole stream, prefix included, so both change although the cutting
  // statements do not.
  d.language.emulation = Emulation::summa_hpgl;
  CompiledJob switched = compiled(square_job(d), d);
  ASSERT_TRUE(switched.bytes);
  EXPECT_EQ(kHpglSwitch.size(), 35u);
  EXPECT_EQ(*switched.bytes, kHpglSwitch + expected);
  EXPECT_EQ(switched.bytes_len, 124u);
  EXPECT_EQ(switched.sha256, "49589d6ea062912700c4d3d412c33feed5c598df25d60ba084df9ab09dc018ae");
}

TEST(CompilePlotJob, GoldenDmplSquare) {
  // At 1000 steps to the inch (EC1), every statement followed by the blank that
  // separates DM/PL words and a line feed: ";:\n" 3, "EC1 \n" 5, "U1000,1000 \n" 12,
  // four "D.... \n" of 12 (48), the closing lift 12, "@ \n" 3: 83 bytes. After the
  // switch the start is ";: \n" (4 bytes): 35 + 84 = 119.
  const std::string body =
      "EC1 \nU1000,1000 \nD2000,1000 \nD2000,2000 \nD1000,2000 \nD1000,1000 \nU1000,1000 \n@ \n";
  Driver d = golden_dmpl();
  CompiledJob plain = compiled(square_job(d), d);
  ASSERT_TRUE(plain.bytes);
  EXPECT_EQ(*plain.bytes, ";:\n" + body);
  EXPECT_EQ(plain.bytes_len, 83u);
  EXPECT_EQ(plain.sha256, "73834ad62bdd0f788cd251ca1f0e4c9ff2f3a8bcdb3e64f428a3cd612b1fae81");

  // Unlike HP-GL, the switch also alters the first DM/PL statement: ";:" gains a trailing blank.
  // The expected text is therefore built from the prefix, a different start and the shared body,
  // not from the prefix and the plain stream.
  d.language.emulation = Emulation::summa_dmpl;
  CompiledJob switched = compiled(square_job(d), d);
  ASSERT_TRUE(switched.bytes);
  EXPECT_EQ(*switched.bytes, kDmplSwitch + ";: \n" + body);
  EXPECT_EQ(switched.bytes_len, 119u);
  EXPECT_EQ(switched.sha256, "0edac56bab92bacf6d889f6953a1ac8276e4adc4581807f4503e94a22acaf3d7");
}

TEST(CompilePlotJob, SquareStatistics) {
  Driver d = golden_hpgl();
  // The figures count different things for the same square. `points` is 4 because the closing
  // point is not stored, yet blade travel is 4 in because the closing side is cut. The closing
  // lift stands still and adds nothing to either pen-up figure. The bounds are in plotter units: 1
  // in and 2 in at 1016 units each give 1016 and 2032.
  const PlotStats s = compiled(square_job(d), d).stats;
  EXPECT_EQ(s.contours, 1u);
  EXPECT_EQ(s.points, 4u);
  EXPECT_DOUBLE_EQ(s.feed_in, 1.0);
  EXPECT_DOUBLE_EQ(s.across_in, 1.0);
  EXPECT_DOUBLE_EQ(s.blade_travel_in, 4.0);              // four 1 in sides
  EXPECT_DOUBLE_EQ(s.penup_travel_in, std::sqrt(2.0));   // origin to (1, 1) in
  EXPECT_EQ(s.tool_changes, 0u);
  EXPECT_DOUBLE_EQ(s.penup_feed_in, 1.0);                // 1 in out, the closing lift 0
  EXPECT_DOUBLE_EQ(s.max_back_feed_in, 0.0);
  EXPECT_DOUBLE_EQ(s.lead_in_in, 1.0);
  EXPECT_DOUBLE_EQ(s.copy_stride_in, 2.0);               // 1 in wide plus 1 in between copies
  EXPECT_EQ(s.bounds_plu, (std::array<std::int64_t, 4>{1016, 1016, 2032, 2032}));
}

TEST(CompilePlotJob, PreviewAndKeptBytesGiveTheSameDigest) {
  Driver d = golden_hpgl();
  // With `keep_bytes` false the result has no bytes but still has the length and digest of the
  // stream that would be sent, so a preview can be matched with a later send. Hashing the kept
  // bytes again in one call ties the reported digest to the actual content and not merely to the
  // other compile.
  auto preview = compile_plot_job(square_job(d), d, false);
  auto kept = compile_plot_job(square_job(d), d, true);
  ASSERT_TRUE(preview && kept);
  EXPECT_FALSE(preview->bytes);
  EXPECT_EQ(preview->sha256, kept->sha256);
  EXPECT_EQ(preview->bytes_len, kept->bytes_len);
  EXPECT_EQ(sha256_hex(*kept->bytes), kept->sha256);
}

TEST(CompilePlotJob, IdentityGeometryAndWitnessRefusals) {
  Driver d = golden_hpgl();
  // Each case changes a valid job just enough to reach one refusal, then compares kind, full text
  // and subject. The subject names what is at fault, such as a driver id or a contour, and is
  // absent when the refusal concerns the job as a whole. The messages are compared to the letter,
  // so rewording one means changing it here too.
  struct Case {
    const char* name;
    std::function<void(PlotJob&)> change;
    PlotErrorKind kind;
    std::string message;
    std::optional<std::string> subject;
  };
  const std::vector<Case> cases = {
      {"other driver", [](PlotJob& j) { j.driver_id = "other"; }, PlotErrorKind::DRIVER_MISMATCH,
       "the job asks for `other` and this is `mini-hpgl`", "other"},
      {"older revision", [](PlotJob& j) { j.driver_revision = 0; }, PlotErrorKind::DRIVER_REVISION,
       "the dialog listed revision 0 and the loaded file is revision 1. A driver edited between "
       "the listing and Send is a different machine",
       "mini-hpgl"},
      {"no contours", [](PlotJob& j) { j.contours.clear(); }, PlotErrorKind::NO_GEOMETRY,
       "the job carries no geometry", std::nullopt},
      {"no points", [](PlotJob& j) { j.contours[0].points.clear(); }, PlotErrorKind::NO_GEOMETRY,
       "the job carries no points", std::nullopt},
      {"witness 2 % off", [](PlotJob& j) { j.witness.width_in = 1.02; },
       PlotErrorKind::WITNESS_MISMATCH,
       "the geometry measures 1.000 × 1.000 in and the editor says the same selection is 1.020 × "
       "1.000 in. The two came through different units — which the app is exposed to, because it "
       "is multi-tab with documents at 2540 and 96 units per inch. Nothing is cut on a "
       "disagreement this size.",
       std::nullopt},
      {"collapsed", [](PlotJob& j) {
         // A side of 0.0001 in is about 0.1 plotter unit at 1016 to the inch, so all four corners
         // land on the same step, (1016, 1016). The witness shrinks with the square, otherwise the
         // size comparison could refuse the job before the collapse is noticed.
         j.contours = {closed_square("dot", 1, 1, 0.0001)};
         j.witness = Extents{0.0001, 0.0001};
       },
       PlotErrorKind::NO_GEOMETRY, "every contour in the job collapsed below one plotter step",
       std::nullopt},
      {"weed border behind the origin", [](PlotJob& j) {
         // The square itself starts exactly at the origin, which leaves the border as the only
         // shape that goes negative: 0.25 in x 1016 = 254 units outside it. The refusal names the
         // border as its subject, since the user's own contour is in range.
         j.contours = {closed_square("sq", 0, 0, 1)};
         j.settings.weed_border = 0.25;
       },
       PlotErrorKind::NEGATIVE_COORDINATE,
       "\"weed-border\" reaches (-254, -254) in plotter units, which is off the machine's own "
       "origin. Check the driver's origin corner and the Move X/Y offset.",
       "weed-border"},
  };
  for (const auto& c : cases) {
    PlotJob job = square_job(d);
    c.change(job);
    auto r = compile_plot_job(job, d, false);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
    EXPECT_EQ(r.error().subject, c.subject) << c.name;
  }
  // Together with the 2 % case above, this brackets the size check: a witness of 1.005 in against
  // a measured 1.000 in is accepted, and one of 1.020 in is refused.
  PlotJob close = square_job(d);
  close.witness.width_in = 1.005;  // 0.5 % passes
  EXPECT_TRUE(compile_plot_job(close, d, false));
}

TEST(CompilePlotJob, RangeBoundaries) {
  Driver d = golden_hpgl();
  // The coordinate limit is inclusive: 2032 passes and 2031 refuses. The point reported is the
  // first one beyond the limit in drawing order, here the second corner (2032, 1016), and not the
  // far corner (2032, 2032).
  d.limits.max_coordinate_plu = 2032;  // the square's far corner exactly
  EXPECT_TRUE(compile_plot_job(square_job(d), d, false));
  d.limits.max_coordinate_plu = 2031;
  auto r = compile_plot_job(square_job(d), d, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PlotErrorKind::COORDINATE_RANGE);
  EXPECT_EQ(r.error().message, "\"sq\" reaches (2032, 1016) plotter units and this machine's parser holds 2031");

  Driver b = golden_hpgl();
  PlotJob job = square_job(b);
  // The blank's height is the size across the roll. What counts is the greatest coordinate and not
  // the width of the part: the square is 1 in wide but reaches 2 in because it starts at 1 in. So
  // 2 in is just enough and 1.999 in is refused.
  job.blank.height_in = 2;  // greatest across coordinate exactly the blank's width
  EXPECT_TRUE(compile_plot_job(job, b, false));
  job.blank.height_in = 1.999;
  auto over = compile_plot_job(job, b, false);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, PlotErrorKind::OVER_BLANK_WIDTH);
}

TEST(CompilePlotJob, PanelsThatWouldLayOutTooManyPointsAreRefused) {
  // A machine with no length limit and no parser limit takes a line 6 million
  // inches long; in 1 in panels it would grow 6 million boundary points.
  Driver d = golden_hpgl();
  // The infinite length limit is needed to reach the panel bound at all, because a stated length
  // refuses the job earlier, as the later step with 2000 in shows. The line runs from 1 in to
  // 6000001 in, so it measures exactly 6000000 in and the witness has no height.
  d.limits.max_feed_in = std::numeric_limits<double>::infinity();
  PlotJob job = square_job(d);
  Contour line;
  line.id = "line";
  line.colour = "#009846";
  line.points = {{1, 1}, {6000001, 1}};
  job.contours = {line};
  job.witness = Extents{6000000, 0};
  auto plain = compile_plot_job(job, d, false);  // without panels it is two points
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_DOUBLE_EQ(plain->stats.feed_in, 6000000.0);

  // The number of boundary points is length divided by panel size, 6000000 / 1 = 6000000, which
  // exceeds the bound of 5000000. The refusal has no subject because the amount comes from the
  // job's length and panel setting together and not from one contour.
  job.settings.segment_in = 1;
  auto r = compile_plot_job(job, d, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PlotErrorKind::COORDINATE_RANGE);
  EXPECT_EQ(r.error().message,
            "the job runs 6000000.0 in along the roll, and panels of 1.0 in would add up to 6000000 "
            "boundary points to its 2 points; one job lays out at most 5000000");
  EXPECT_FALSE(r.error().subject);

  // A machine that states its length refuses the job for that first.
  d.limits.max_feed_in = 2000;
  r = compile_plot_job(job, d, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PlotErrorKind::OVER_MACHINE_LENGTH);

  // Panels of a job inside the bound are laid out as before.
  d.limits.max_feed_in = std::numeric_limits<double>::infinity();
  // A line of 1000 in with 1 in panels adds about a thousand boundary points, far under the bound,
  // so the same settings and driver now compile.
  job.contours[0].points = {{1, 1}, {1001, 1}};
  job.witness = Extents{1000, 0};
  auto fine = compile_plot_job(job, d, false);
  ASSERT_TRUE(fine) << fine.error().message;
}

// Statements of the stream without their terminator.
std::vector<std::string> statements_of(const PlotJob& job, const Driver& d) {
  // Compiles the job anew on each call and removes one trailing semicolon from each line, so
  // expected statements can be written as the bare template text. The opening "IN" is element 0
  // for the HP-GL driver, and a tool selection sent before the first cut is element 1.
  std::vector<std::string> out;
  for (std::string line : lines_of(*compiled(job, d).bytes)) {
    if (!line.empty() && line.back() == ';') line.pop_back();
    out.push_back(line);
  }
  return out;
}

TEST(CompilePlotJob, ToolSelectionAndConditions) {
  Driver one = golden_hpgl();
  one.commands.select_tool = "SP{tool}";
  // The colour is written with blanks around it and still matches the contour's "#009846", giving
  // tool 3. That number only shows up once a selection is written, which a single tool without a
  // condition does not need.
  one.tool_map = {ToolMapEntry{"  #009846 ", 3, ""}};

  PlotJob plain = square_job(one);
  auto s = statements_of(plain, one);
  EXPECT_EQ(std::count(s.begin(), s.end(), "SP3"), 0);  // no condition, one tool: no selection

  PlotJob conditioned = square_job(one);
  // With a single group the condition number takes the place of the group's tool, so "SP7" is sent
  // once and "SP3" is not. Once the weed border adds a second group, the selections must tell the
  // groups apart, and the condition number gives way to the mapped tools.
  conditioned.settings.condition = 7;
  s = statements_of(conditioned, one);
  EXPECT_EQ(s[1], "SP7");
  EXPECT_EQ(std::count_if(s.begin(), s.end(), [](auto& t) { return t.rfind("SP", 0) == 0; }), 1);

  conditioned.settings.weed_border = 0.25;  // a second group: the group tools are written
  s = statements_of(conditioned, one);
  EXPECT_EQ(s[1], "SP3");
  EXPECT_EQ(std::count(s.begin(), s.end(), "SP7"), 0);

  Driver two = one;
  two.capabilities.tools = 2;
  PlotJob by_colour = square_job(two);
  by_colour.settings.cut_by_colour = true;
  // The colours differ from those of the contours in letter case and blanks, so the mapping has to
  // ignore both. Contours a and c share tool 2 and are cut together although b lies between them
  // in the job. Tool 2 comes first because a is the first contour. Two selections make one tool
  // change, since the first selection changes nothing.
  by_colour.settings.tool_map = {ToolAssign{"#FF0000", 0}, ToolAssign{"#00ff00", 2}};
  by_colour.contours = {closed_square("a", 1, 1, 1, "#00FF00 "), closed_square("b", 3, 1, 1, "#ff0000"),
                        closed_square("c", 5, 1, 1, "#00ff00")};
  by_colour.witness = Extents{5, 1};
  CompiledJob c = compiled(by_colour, two);
  s = statements_of(by_colour, two);
  std::vector<std::string> selects;
  for (auto& t : s) {
    if (t.rfind("SP", 0) == 0) selects.push_back(t);
  }
  // Group of tool 2 (a, c) first, then tool 1 (b: mapped tool 0 counts as 1).
  EXPECT_EQ(selects, (std::vector<std::string>{"SP2", "SP1"}));
  EXPECT_EQ(c.stats.tool_changes, 1u);
  EXPECT_EQ(c.order, (std::vector<OrderEntry>{{"a", 0, false}, {"c", 0, false}, {"b", 0, false}}));
}

TEST(CompilePlotJob, ToolChangeLiftsTheBladeWhereTheLastCutEnded) {
  Driver two = golden_hpgl();
  two.capabilities.tools = 2;
  two.commands.select_tool = "SP{tool}";
  PlotJob job = square_job(two);
  job.settings.cut_by_colour = true;
  job.settings.tool_map = {ToolAssign{"#ff0000", 2}};
  job.contours = {closed_square("red", 1, 1, 1, "#FF0000"), closed_square("green", 3, 1, 1)};
  job.witness = Extents{3, 1};
  // Tool 2 cuts the red square, then the blade is lifted where that cut ended
  // (its first corner) before tool 1 is selected for the green one.
  const std::string expected =
      "IN;\nSP2;\nPU1016,1016;\nPD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\n"
      "PU1016,1016;\nSP1;\n"
      "PU3048,1016;\nPD4064,1016;\nPD4064,2032;\nPD3048,2032;\nPD3048,1016;\n"
      "PU3048,1016;\nPU0,0;\n";
  CompiledJob c = compiled(job, two);
  ASSERT_TRUE(c.bytes);
  EXPECT_EQ(*c.bytes, expected);
  // The lift stands still: the figures are those of the two cuts alone.
  EXPECT_EQ(c.stats.tool_changes, 1u);
  EXPECT_DOUBLE_EQ(c.stats.blade_travel_in, 8.0);
  EXPECT_DOUBLE_EQ(c.stats.penup_travel_in, std::sqrt(2.0) + 2.0);  // origin to (1, 1), then 2 in along
  EXPECT_DOUBLE_EQ(c.stats.penup_feed_in, 3.0);
  EXPECT_DOUBLE_EQ(c.stats.max_back_feed_in, 0.0);

  // A weed border (tool 1) after the tool-1 group makes the sequence 2, 1, 1 — no
  // second change; with the green square first it is 1, 2, 1: two changes, two lifts.
  job.settings.weed_border = 0.25;
  job.contours = {closed_square("green", 1, 1, 1), closed_square("red", 3, 1, 1, "#FF0000")};
  auto s = statements_of(job, two);
  std::vector<std::string> around;  // each select statement with the one before it
  for (std::size_t i = 1; i < s.size(); ++i) {
    // Pairing each selection with the statement before it shows where the blade was at that
    // moment. The first pair holds "IN" because nothing has been cut yet and no lift is due. The
    // other two hold lifts at 1016 and 3048, the first corners of the green and the red square,
    // where those cuts ended.
    if (s[i].rfind("SP", 0) == 0) around.push_back(s[i - 1] + " " + s[i]);
  }
  EXPECT_EQ(around, (std::vector<std::string>{"IN SP1", "PU1016,1016 SP2", "PU3048,1016 SP1"}));
  EXPECT_EQ(compiled(job, two).stats.tool_changes, 2u);

  // Tool changes the machine makes by itself write nothing, so nothing is lifted.
  Driver silent = two;
  // Without a selection template "PU1016,1016" appears only once, as the move to the green square.
  // The closing lift happens at the red square, at 3048. The change from tool 1 to tool 2 is still
  // counted, so the figure describes the job and not the statements sent.
  silent.commands.select_tool.reset();
  job.settings.weed_border.reset();
  s = statements_of(job, silent);
  EXPECT_EQ(std::count(s.begin(), s.end(), "PU1016,1016"), 1);
  EXPECT_EQ(compiled(job, silent).stats.tool_changes, 1u);
}

TEST(CompilePlotJob, Passes) {
  Driver d = golden_hpgl();
  PlotJob job = square_job(d);
  // Each pass begins with its own pen-up move to the first corner, even though the blade is
  // already there. Three passes therefore give 3 x 4 = 12 in of cutting but no extra pen-up travel
  // beyond the approach of sqrt(2) in.
  job.settings.multi_cut = 3;
  CompiledJob three = compiled(job, d);
  auto s = statements_of(job, d);
  EXPECT_EQ(std::count(s.begin(), s.end(), "PD2032,1016"), 3);
  EXPECT_EQ(std::count(s.begin(), s.end(), "PU1016,1016"), 4);  // three passes and the closing lift
  EXPECT_DOUBLE_EQ(three.stats.penup_travel_in, std::sqrt(2.0));  // later passes start where they end
  EXPECT_DOUBLE_EQ(three.stats.blade_travel_in, 12.0);
  EXPECT_TRUE(three.warnings.empty());

  job.settings.multi_cut = 5;
  CompiledJob capped = compiled(job, d);
  s = statements_of(job, d);
  EXPECT_EQ(std::count(s.begin(), s.end(), "PD2032,1016"), 4);
  ASSERT_EQ(capped.warnings.size(), 1u);
  EXPECT_EQ(capped.warnings[0],
            (PlotWarning{PlotWarningCode::PASSES_CLAMPED,
                         "Multi-cut was set to 5 and is capped at 4. At the panel force the "
                         "plotter owns, every pass is a full-depth pass through film, backing and "
                         "into the cutting strip — more passes will not fix a dull blade.",
                         std::nullopt}));
  // Zero passes still cuts the contour once, so a job with this setting left at zero does not come
  // out as an empty stream.
  job.settings.multi_cut = 0;
  s = statements_of(job, d);
  EXPECT_EQ(std::count(s.begin(), s.end(), "PD2032,1016"), 1);
}

TEST(CompilePlotJob, ArcStatementText) {
  Commands c;
  // The offsets are the arc's first point minus the current position: (200, 50) - (100, 50) =
  // (100, 0), and from (300, 80) they are (-100, -30). Sweep and chord are written with three
  // decimals and the sweep keeps its sign. Without a chord setting the field stays empty, but its
  // comma remains.
  c.arc_relative = "AA{dx},{dy},{sweep},{chord}";
  ArcFit arc{-90.0, PlotterPoint{200, 50}, PlotterPoint{100, 150}};
  EXPECT_EQ(arc_statement(c, PlotterPoint{100, 50}, arc), "AA100,0,-90.000,");
  c.arc_chord_deg = 5;
  arc.sweep_deg = 45.5;
  EXPECT_EQ(arc_statement(c, PlotterPoint{300, 80}, arc), "AA-100,-30,45.500,5.000");
}

TEST(CompilePlotJob, EndOfJob) {
  // Replaces only the list of steps, so the host remains the owner and the terminate statement
  // stays in place. Expected tails thus end in "PU0,0" whatever the steps are.
  auto with_steps = [](std::vector<EndStep> steps) {
    Driver d = golden_hpgl();
    d.end_of_job.steps = std::move(steps);
    return d;
  };
  auto step = [](EndStepKind k) { EndStep s; s.step = k; return s; };
  EndStep advance_shop = step(EndStepKind::advance_media);
  // This kind takes its distance from the job's `advance_in`, or failing that from the driver's
  // `advance_default_in`. The 0 is not used as a distance: with neither value present the job is
  // refused, as checked further down.
  advance_shop.inches = Advance{Advance::Kind::setting, 0};
  EndStep origin = step(EndStepKind::set_origin);
  origin.command = " !PG5 ";
  EndStep cross = step(EndStepKind::separator);
  // The token is the same as the opening statement "IN". That does no harm while the job leaves
  // cross cutting off, because the step then writes nothing. Once `cross_cut` is set it is a
  // conflict.
  cross.command = "IN";
  EndStep owned = step(EndStepKind::machine_owned);
  owned.note = "the panel feeds on";

  const std::vector<std::string> cut_end = {"PD1016,1016", "PU1016,1016"};
  struct Case {
    const char* name;
    Driver driver;
    std::function<void(PlotJob&)> change;
    std::vector<std::string> tail;  // statements after the last cut, terminate included
    std::vector<PlotWarningCode> warnings;
  };
  Driver machine = golden_hpgl();
  machine.end_of_job = EndOfJob{EndOfJobOwner::machine, "", {step(EndStepKind::lift_tool)}, std::nullopt};
  Driver machine_note = machine;
  machine_note.end_of_job.note = "it stops by itself";
  // The closing lift appears in every tail, even with no steps or a machine that owns its end of
  // job. Homing moves only across, from (1016, 1016) to (1016, 0), and parking then feeds to the
  // job's far end at 2032. The step command " !PG5 " is trimmed before it is sent. A step that is
  // switched off or has no template, such as parking the tool without a selection command, adds no
  // statement and no warning.
  std::vector<Case> cases = {
      {"stop at end", with_steps({step(EndStepKind::lift_tool), step(EndStepKind::return_origin)}),
       [](PlotJob& j) { j.settings.stop_at_end = true; }, {"PU1016,1016", "PU0,0"}, {}},
      {"machine owned", machine, [](PlotJob&) {}, {"PU1016,1016", "PU0,0"},
       {PlotWarningCode::END_OF_JOB_MACHINE_OWNED}},
      {"placeholder", with_steps({}), [](PlotJob&) {}, {"PU1016,1016", "PU0,0"},
       {PlotWarningCode::END_OF_JOB_PLACEHOLDER}},
      {"lift home park",
       with_steps({step(EndStepKind::lift_tool), step(EndStepKind::home_carriage),
                   step(EndStepKind::park_at_job_end)}),
       [](PlotJob&) {}, {"PU1016,1016", "PU1016,0", "PU2032,0", "PU0,0"}, {}},
      {"advance by the shop's setting", with_steps({step(EndStepKind::lift_tool), advance_shop, origin}),
       [](PlotJob& j) { j.settings.advance_in = 2; }, {"PU1016,1016", "PU4064,1016", "!PG5", "PU0,0"}, {}},
      {"cross cut off", with_steps({step(EndStepKind::lift_tool), cross}), [](PlotJob&) {},
       {"PU1016,1016", "PU0,0"}, {}},
      {"park tool without selection", with_steps({step(EndStepKind::lift_tool), step(EndStepKind::park_tool)}),
       [](PlotJob&) {}, {"PU1016,1016", "PU0,0"}, {}},
      {"machine owned step", with_steps({step(EndStepKind::lift_tool), owned}), [](PlotJob&) {},
       {"PU1016,1016", "PU0,0"}, {PlotWarningCode::END_OF_JOB_MACHINE_OWNED}},
  };
  for (const auto& c : cases) {
    PlotJob job = square_job(c.driver);
    c.change(job);
    CompiledJob r = compiled(job, c.driver);
    auto s = statements_of(job, c.driver);
    ASSERT_GE(s.size(), c.tail.size() + 1) << c.name;
    std::vector<std::string> tail(s.end() - static_cast<std::ptrdiff_t>(c.tail.size()), s.end());
    // The statement just before the tail must be the last cut. Without this check an unexpected
    // extra statement between the cut and the tail would go unnoticed, because the tail is taken
    // by counting from the end.
    EXPECT_EQ(*(s.end() - static_cast<std::ptrdiff_t>(c.tail.size()) - 1), "PD1016,1016") << c.name;
    EXPECT_EQ(tail, c.tail) << c.name;
    std::vector<PlotWarningCode> codes;
    for (const auto& w : r.warnings) codes.push_back(w.code);
    EXPECT_EQ(codes, c.warnings) << c.name;
  }
  EXPECT_EQ(compiled(square_job(machine), machine).warnings[0].message,
            "This machine decides for itself where the film stops and whether the head returns. "
            "Nothing is sent for it.");
  // A note in the driver replaces the standard sentence, whether it belongs to the whole end of
  // job or, as in the next check, to a single machine-owned step.
  EXPECT_EQ(compiled(square_job(machine_note), machine_note).warnings[0].message, "it stops by itself");
  EXPECT_EQ(compiled(square_job(with_steps({owned})), with_steps({owned})).warnings[0].message,
            "the panel feeds on");

  // The advance reaches 2032 + 2 x 1016 = 4064: at the parser's limit it passes.
  Driver limited = with_steps({step(EndStepKind::lift_tool), advance_shop});
  limited.limits.max_coordinate_plu = 4064;
  PlotJob advancing = square_job(limited);
  advancing.settings.advance_in = 2;
  EXPECT_TRUE(compile_plot_job(advancing, limited, false));
  limited.limits.max_coordinate_plu = 4063;
  auto too_far = compile_plot_job(advancing, limited, false);
  ASSERT_FALSE(too_far);
  EXPECT_EQ(too_far.error().kind, PlotErrorKind::COORDINATE_RANGE);
  EXPECT_EQ(too_far.error().message,
            "the end-of-job media advance reaches 4064 plotter units along the roll and this "
            "machine's parser holds 4063. The job itself fits; the 2.00 in left past it does not.");
  EXPECT_EQ(too_far.error().subject, "mini-hpgl");

  Driver no_distance = with_steps({step(EndStepKind::lift_tool), advance_shop});
  auto missing = compile_plot_job(square_job(no_distance), no_distance, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, PlotErrorKind::DRIVER_INVALID);
  EXPECT_EQ(missing.error().message,
            "the end-of-job sequence asks for the shop's advance distance and neither the job nor "
            "the driver supplies one");
  // The driver's own default is enough to fill the missing distance, so the same job now compiles
  // without any `advance_in`.
  no_distance.end_of_job.advance_default_in = 1;
  EXPECT_TRUE(compile_plot_job(square_job(no_distance), no_distance, false));

  Driver crossing = with_steps({step(EndStepKind::lift_tool), cross});
  PlotJob cut_off = square_job(crossing);
  cut_off.settings.cross_cut = true;
  auto conflict = compile_plot_job(cut_off, crossing, false);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().kind, PlotErrorKind::SEPARATOR_CONFLICT);
  EXPECT_EQ(conflict.error().message,
            "the cross-cut token `IN` is one this job already sends in its opening statements, so "
            "arming it would cut the roll at the start of the job rather than at its end");
  EXPECT_EQ(conflict.error().subject, "IN");
  // "PG" does not occur in the opening statements, so the cross cut is accepted and sent directly
  // before the terminate statement, the last but one of the stream.
  crossing.end_of_job.steps[1].command = "PG";
  auto s = statements_of(cut_off, crossing);
  EXPECT_EQ(s[s.size() - 2], "PG");

  Driver parking = with_steps({step(EndStepKind::lift_tool), step(EndStepKind::park_tool)});
  parking.commands.select_tool = "SP{tool}";
  PlotJob conditioned = square_job(parking);
  // The condition turns tool selection on for this single-tool job, and only then does the park
  // step write "SP0". The earlier case without a selection template writes nothing for the same
  // step.
  conditioned.settings.condition = 4;
  s = statements_of(conditioned, parking);
  EXPECT_EQ(s[s.size() - 2], "SP0");
}

TEST(CompilePlotJob, TerminateDropsPenSelectionWhenToolSelectionIsOff) {
  Driver d = golden_hpgl();
  d.commands.select_tool = "SP{tool}";
  // One template entry can hold several statements. They are split at the semicolons and trimmed,
  // and pen selections are recognised in either letter case. Without tool selection "SP0" and
  // "sp1" are left out and "PU0,0" and "IN" remain. With a condition set all four are sent, each
  // on its own line and with its case unchanged.
  d.commands.terminate = {"PU0,0;SP0", "  sp1;IN"};
  auto s = statements_of(square_job(d), d);
  EXPECT_EQ(std::vector<std::string>(s.end() - 2, s.end()), (std::vector<std::string>{"PU0,0", "IN"}));
  PlotJob on = square_job(d);
  on.settings.condition = 1;
  s = statements_of(on, d);
  EXPECT_EQ(std::vector<std::string>(s.end() - 4, s.end()),
            (std::vector<std::string>{"PU0,0", "SP0", "sp1", "IN"}));
}

TEST(CompilePlotJob, EveryWarningThatCanOccurTogetherInOrder) {
  Driver d = golden_hpgl();
  d.end_of_job.steps.clear();                      // 6: placeholder
  d.status = DriverStatus::untested;               // 0
  d.confidence["limits.max_feed_in"] = ConfidenceLevel::unknown;    // 1, second
  d.confidence["geometry.feed_axis"] = ConfidenceLevel::inferred;   // 1, first
  d.confidence["limits.guaranteed_across_in"] = ConfidenceLevel::unknown;  // not a gated key
  d.limits.guaranteed_across_in = 1.5;             // 2
  d.limits.page_length_default_in = 30;            // 3
  PlotJob job = square_job(d);
  job.settings.multi_cut = 9;                      // 10
  // Cut as drawn: the part at 40 in first, then back 27 in to the part at 13 in (11);
  // nothing is cut before 13 in (9); the dot collapses (4).
  job.contours = {closed_square("far", 40, 1, 1), closed_square("near", 13, 1, 1),
                  closed_square("dot", 20, 1, 0.0001)};
  // The parts run from 13 in to 41 in along the roll, hence 28 in. The lead-in is measured to the
  // nearest part, 13 in, although the part at 40 in is cut first. The back feed is 40 - 13 = 27 in
  // and not 28, because the first square ends at its starting corner. The dot is dropped with a
  // warning only, since other contours remain to be cut.
  job.witness = Extents{28, 1};
  CompiledJob r = compiled(job, d);
  std::vector<PlotWarningCode> codes;
  for (const auto& w : r.warnings) codes.push_back(w.code);
  // Warnings come in the order in which the compile finds them and not by the numbers noted above:
  // geometry and passes first, then the range checks, film movement, end of job and finally the
  // driver's status and fields. Later checks index into this list, so a warning added in the
  // middle shifts them.
  EXPECT_EQ(codes, (std::vector<PlotWarningCode>{
                       PlotWarningCode::CONTOUR_DROPPED, PlotWarningCode::PASSES_CLAMPED,
                       PlotWarningCode::OVER_GUARANTEED_WIDTH, PlotWarningCode::LONG_LEAD_IN,
                       PlotWarningCode::OVER_PAGE_LENGTH, PlotWarningCode::FILM_SHUTTLED,
                       PlotWarningCode::END_OF_JOB_PLACEHOLDER, PlotWarningCode::UNVERIFIED_DRIVER,
                       PlotWarningCode::INFERRED_FIELD, PlotWarningCode::INFERRED_FIELD}));
  EXPECT_EQ(r.warnings[2].message,
            "The job reaches 2.00 in across. Mini HP-GL guarantees accuracy to 1.50 in and cuts to "
            "24.00 in — the edges of this job are outside the vendor's specification, which is "
            "worth knowing rather than being blocked on.");
  EXPECT_EQ(r.warnings[3].message,
            "The machine winds 13.0 in of film before the first cut, because that is where these "
            "parts lie in the drawing. On a roll it is only travel; on an offcut the film comes off "
            "the rollers. \"Start at the film's leading edge\" begins the job at the origin "
            "instead.");
  EXPECT_FALSE(r.warnings[3].subject);
  EXPECT_EQ(r.warnings[4].message,
            "This job is 41.0 in (1.0 m) along the roll. The Mini HP-GL's PAGE LENGTH default is "
            "30.0 in and anything past it is SILENTLY NOT CUT — no error comes back and nothing we "
            "send prevents it. Raise PAGE LENGTH on the machine before sending.");
  EXPECT_EQ(r.warnings[5].message,
            "Between two cuts the machine pulls 27.0 in of film back through the rollers in one go "
            "— further than any part on this job is deep (1.0 in). A roll dragged back that far "
            "can lose its register, and the next part lands off. The Snake cut order winds the "
            "film forward once.");
  EXPECT_EQ(r.warnings[7].message,
            "`mini-hpgl` has never been run against the machine it describes. It was written from "
            "published documentation and nothing more.");
  EXPECT_EQ(r.warnings[8].subject, "geometry.feed_axis");
  EXPECT_EQ(r.warnings[9],
            (PlotWarning{PlotWarningCode::INFERRED_FIELD,
                         "`limits.max_feed_in` in this driver is not known at all.",
                         "limits.max_feed_in"}));
  EXPECT_DOUBLE_EQ(r.stats.max_back_feed_in, 27.0);
}

TEST(CompilePlotJob, CalibrationGate) {
  Driver d = golden_hpgl();
  struct Case {
    const char* name;
    DriverStatus status;
    std::vector<std::pair<std::string, ConfidenceLevel>> confidence;
    bool calibration;
    std::optional<std::string> reason;
  };
  // An inferred or unknown geometry field blocks production even for a verified driver, while an
  // inferred length limit does not. When both reasons apply, the inferred fields are named instead
  // of the status. They are listed in a fixed order, neither as entered nor alphabetical:
  // `plu_per_inch` comes before `flip_across`. A calibration figure passes in spite of both,
  // because it is the job that settles them.
  const std::vector<Case> cases = {
      {"verified inferred axis", DriverStatus::verified, {{"geometry.feed_axis", ConfidenceLevel::inferred}}, false,
       "`mini-hpgl` still infers geometry.feed_axis rather than reading it from a vendor. Run the "
       "calibration square first — it settles exactly those."},
      {"standard ignores the limits", DriverStatus::standard, {{"limits.max_feed_in", ConfidenceLevel::inferred}}, false,
       std::nullopt},
      {"experimental", DriverStatus::experimental, {}, false,
       "`mini-hpgl` is `Experimental` — nobody has run it against the machine. The calibration "
       "square may be sent; a production job may not, until its measurements are entered."},
      {"experimental with two inferred", DriverStatus::experimental,
       {{"geometry.flip_across", ConfidenceLevel::unknown}, {"geometry.plu_per_inch", ConfidenceLevel::inferred}},
       false,
       "`mini-hpgl` still infers geometry.plu_per_inch, geometry.flip_across rather than reading it "
       "from a vendor. Run the calibration square first — it settles exactly those."},
      {"untested", DriverStatus::untested, {{"geometry.feed_axis", ConfidenceLevel::measured}}, false,
       "`mini-hpgl` is `Untested` — nobody has run it against the machine. The calibration square "
       "may be sent; a production job may not, until its measurements are entered."},
      {"calibration figure", DriverStatus::untested, {{"geometry.feed_axis", ConfidenceLevel::inferred}}, true,
       std::nullopt},
      {"calibrated", DriverStatus::calibrated, {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case works on its own copy of the driver, so confidence entries set for one do not
    // carry over into the next.
    Driver g = d;
    g.status = c.status;
    for (const auto& [k, v] : c.confidence) g.confidence[k] = v;
    EXPECT_EQ(calibration_gate_reason(g, c.calibration), c.reason) << c.name;
  }
}

TEST(CompilePlotJob, StatusChangesWarningsAndGateButNotTheBytes) {
  Driver standard = golden_hpgl();
  Driver untested = standard;
  untested.status = DriverStatus::untested;
  CompiledJob a = compiled(square_job(standard), standard);
  CompiledJob b = compiled(square_job(untested), untested);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.sha256, b.sha256);
  ASSERT_EQ(b.warnings.size(), 1u);
  EXPECT_EQ(b.warnings[0].code, PlotWarningCode::UNVERIFIED_DRIVER);
  // The gate is reported and not enforced here: an untested driver still compiles to the same
  // bytes, and it is up to the caller to act on the reason. Marking the job as a calibration
  // figure removes the reason but keeps the warning about the unverified driver.
  EXPECT_TRUE(b.gate_reason);

  PlotJob figure = square_job(untested);
  figure.calibration = true;
  CompiledJob f = compiled(figure, untested);
  EXPECT_FALSE(f.gate_reason);
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0].code, PlotWarningCode::UNVERIFIED_DRIVER);
}

TEST(CompilePlotJob, ConcurrentCompilesGiveIdenticalBytes) {
  Driver d = golden_hpgl();
  PlotJob job = square_job(d);
  job.settings.copies = 3;
  job.settings.sort = PlotSort::nearest;
  job.contours.push_back(closed_square("b", 3, 2, 2));
  // The squares cover 1 to 5 in along and 1 to 4 in across, so 4 x 3. The witness describes the
  // selection once, and the three copies do not enlarge it.
  job.witness = Extents{4, 3};
  const CompiledJob reference = compiled(job, d);
  std::vector<CompiledJob> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // All threads read the same job and driver, which nothing changes while they run. The results
    // are sized beforehand and each thread writes only its own element, so no lock is needed. The
    // index is captured by value because the loop variable moves on while the thread runs. The
    // results are compared only after every thread has been joined.
    threads.emplace_back([&, i] { results[i] = *compile_plot_job(job, d, true); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.bytes, reference.bytes);
    EXPECT_EQ(r.sha256, reference.sha256);
  }
}

}  // namespace
}  // namespace zeft::plotter
