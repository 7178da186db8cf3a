/*
 * Exercises the read-back check from both ends. Compiled jobs go through simulate_plot_job, to
 * show that ordinary ones pass and known bad combinations fail, while hand-altered streams go
 * straight to read_back_findings and must give exact messages in exact order. The helpers build a
 * job, run the check and reduce the findings to plain texts, so an expectation is a list of
 * strings. The last tests call the parts underneath directly. Coordinates rest on 1016 plotter
 * units to the inch, so 1 in is 1016 and 2 in is 2032.
 */
#include "check/simulate_plot_job.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "check/contour_deviation.hpp"
#include "check/list_form.hpp"
#include "check/reference_contours.hpp"
#include "check/stream_rules.hpp"
#include "driver/parse_driver.hpp"
#include "emit/compile_plot_job.hpp"
#include "job/job_fixtures.hpp"
#include "test_support/driver_texts.hpp"
#include "transform/transform_job.hpp"

namespace zeft::plotter {
namespace {

using test::contour;
using test::fixture_driver;
using test::fixture_job;
using test::square;
using Findings = std::vector<std::string>;

// The allowlist as the messages print it, in the format of list_form. Expected messages are made
// by appending this text, so a change to the allowed mnemonics or to their order must be repeated
// here.
const char* const kAllow = "[\"IN\", \"PA\", \"PU\", \"PD\", \"SP\", \"AA\", \"AR\"]";

// Keeps the order of the findings, so comparisons made through it also check which problem is
// reported first.
Findings messages(const std::vector<Finding>& findings) {
  Findings out;
  for (const auto& f : findings) out.push_back(f.message);
  return out;
}

// fit_witness runs once the contours are in place. A test that adds or replaces contours on the
// returned job has to call it again afterwards, as the cases below do.
PlotJob job_of(std::vector<Contour> contours) {
  PlotJob job = fixture_job(std::move(contours));
  test::fit_witness(job);
  return job;
}

// Runs the whole check and also holds the report to its own rules: passed must agree with the
// findings being empty, and the job must carry its bytes.
Findings simulate(const PlotJob& job, const Driver& d) {
  auto report = simulate_plot_job(job, d);
  EXPECT_TRUE(report.has_value()) << (report ? "" : report.error().message);
  // A refusal gives a text that no test expects, so the caller's comparison fails too instead of
  // reading a report that is not there.
  if (!report) return {"(refused)"};
  EXPECT_EQ(report->passed, report->findings.empty());
  EXPECT_TRUE(report->job.bytes.has_value());
  return messages(report->findings);
}

// Samples the circle once per degree, in radians after the factor, giving 360 points. The start is
// not repeated at 360 degrees; the closed flag supplies the last edge.
Contour circle(std::string id, double cx, double cy, double r) {
  std::vector<JobPoint> pts;
  for (int a = 0; a < 360; ++a) {
    pts.push_back({cx + r * std::cos(a * 0.017453292519943295), cy + r * std::sin(a * 0.017453292519943295)});
  }
  return contour(std::move(id), std::move(pts), true);
}

// EXPECT is used because the ASSERT macros cannot return from a function with a result. When
// parsing fails the test is already marked failed and carries on with a default Driver.
Driver parsed(const std::string& text) {
  auto p = parse_driver(text);
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().message);
  return p ? p->driver : Driver{};
}

// Each case changes a fresh one-square job and a fresh fixture driver through its setup function,
// so no setting leaks from one case into the next. The stream must then read back with no finding
// at all.
TEST(SimulatePlotJob, CompiledJobsReadBackWithoutFindings) {
  struct Case {
    const char* name;
    std::function<void(PlotJob&, Driver&)> setup;
  } cases[] = {
      {"one square", [](PlotJob&, Driver&) {}},
      {"copies with mirror", [](PlotJob& j, Driver&) {
         j.settings.copies = 3;
         j.settings.mirror = true;
       }},
      {"three passes", [](PlotJob& j, Driver&) { j.settings.multi_cut = 3; }},
      {"passes clamped to four", [](PlotJob& j, Driver&) { j.settings.multi_cut = 9; }},
      {"weed border", [](PlotJob& j, Driver&) { j.settings.weed_border = 0.25; }},
      {"weed border with overcut", [](PlotJob& j, Driver&) {
         // Border and overcut together check that the border, which is a closed contour too, also
         // runs on past its start. ReferenceContours below shows the effect on its points: six
         // instead of five.
         j.settings.weed_border = 0.25;
         j.settings.overcut_in = 0.1;
       }},
      {"overcut", [](PlotJob& j, Driver&) { j.settings.overcut_in = 0.5; }},
      {"panels", [](PlotJob& j, Driver&) {
         // The long line spans 9 in in x against panels of 2 in, so it has to be cut into several
         // pieces that still add up to the one contour.
         j.settings.segment_in = 2;
         j.contours.push_back(contour("long", {{0.5, 4}, {9.5, 4.5}}));
         j.contours.push_back(square("wide", 3, 6, 5));
         test::fit_witness(j);
       }},
      {"panels, nearest order and overcut", [](PlotJob& j, Driver&) {
         j.settings.segment_in = 1.5;
         j.settings.sort = PlotSort::nearest;
         j.settings.overcut_in = 0.2;
         // The same kind of line as in the case before, but drawn from high x to low x, so panels
         // also meet a contour that runs backwards.
         j.contours.push_back(contour("back", {{9.5, 4}, {0.5, 4.5}}));
         j.contours.push_back(square("wide", 3, 6, 5));
         test::fit_witness(j);
       }},
      {"serpentine copies", [](PlotJob& j, Driver&) {
         j.settings.sort = PlotSort::serpentine;
         j.settings.copies = 2;
       }},
      {"fitted arcs", [](PlotJob& j, Driver& d) {
         d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
         j.contours.push_back(circle("round", 6, 6, 2));
         // Only seven points, symmetrical about x = 4, next to a circle with a point for every
         // degree, so that arc fitting meets both coarse and dense input.
         j.contours.push_back(contour("bow", {{1, 10}, {2, 11}, {3, 11.4}, {4, 11.5}, {5, 11.4}, {6, 11}, {7, 10}}));
         test::fit_witness(j);
       }},
      {"fitted arcs with a chord angle", [](PlotJob& j, Driver& d) {
         d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
         d.commands.arc_chord_deg = 2;
         // Replaces the square instead of adding to it, leaving the circle as the only contour in
         // the stream.
         j.contours = {circle("round", 4, 4, 2)};
         test::fit_witness(j);
       }},
      {"feed along Y, lower-right corner", [](PlotJob&, Driver& d) {
         d.geometry.feed_axis = FeedAxis::y;
         d.geometry.origin.corner = OriginCorner::lower_right;
       }},
      {"Summa HP-GL switch", [](PlotJob&, Driver& d) { d.language.emulation = Emulation::summa_hpgl; }},
      {"DM/PL with a blank terminator", [](PlotJob&, Driver& d) {
         // Dialect, terminator and templates have to change together.
         // KnownTrapsLoadAndPreviewThenFailTheReadBack shows a DM/PL description with the HP-GL
         // terminator being refused by the reader.
         d.language.dialect = Dialect::dmpl;
         d.language.terminator = " ";
         d.language.emulation = Emulation::summa_dmpl;
         d.commands = Commands{{"EC1"}, std::nullopt, "U{x},{y}", "D{x},{y}", std::nullopt, std::nullopt, {"@"}};
       }},
      {"end-of-job steps with an advance", [](PlotJob& j, Driver& d) {
         d.end_of_job.steps = {EndStep{EndStepKind::lift_tool, {}, "", ""},
                               EndStep{EndStepKind::home_carriage, {}, "", ""},
                               EndStep{EndStepKind::park_at_job_end, {}, "", ""},
                               EndStep{EndStepKind::advance_media, Advance{Advance::Kind::setting, 0}, "", ""}};
         // The advance is the last step here, so terminate must not move the head home: a bare
         // PU0,0 after an advance is a finding, as AdvanceRules shows.
         d.commands.terminate = {"SP0;"};
         j.settings.advance_in = 2;
       }},
      {"condition and tool parking", [](PlotJob& j, Driver& d) {
         // Setting a condition brings tool selection into play, so the SP0 of the parking step and
         // the one in terminate both belong to the ending that the check expects.
         d.commands.select_tool = "SP{tool};";
         d.commands.terminate = {"PU0,0;SP0"};
         d.end_of_job.steps = {EndStep{EndStepKind::park_tool, {}, "", ""}};
         j.settings.condition = 7;
       }},
      {"terminate PU0,0;SP0 with tool selection off", [](PlotJob&, Driver& d) {
         // The same terminate text with no condition set and no cut by colour. The expected ending
         // then leaves SP0 out, so the emitter has to leave it out of the stream as well.
         d.commands.select_tool = "SP{tool};";
         d.commands.terminate = {"PU0,0;SP0"};
       }},
      {"cut by colour with two tools", [](PlotJob& j, Driver& d) {
         d.capabilities.tools = 2;
         d.commands.select_tool = "SP{tool};";
         j.settings.cut_by_colour = true;
         // The map writes the colour in lower case and the contour in upper case; the two must
         // still match for red to be cut with tool 2.
         j.settings.tool_map = {ToolAssign{"#ff0000", 2}};
         j.contours.push_back(contour("red", {{3, 1}, {4, 1}, {4, 2}}, true, "#FF0000"));
         test::fit_witness(j);
       }},
      {"cut by colour: tools 1, 2, 1 with a weed border, passes, arcs and tool parking",
       [](PlotJob& j, Driver& d) {
         d.capabilities.tools = 2;
         d.commands.select_tool = "SP{tool};";
         d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
         d.commands.terminate = {"PU0,0;SP0"};
         d.end_of_job.steps = {EndStep{EndStepKind::park_tool, {}, "", ""}};
         j.settings.cut_by_colour = true;
         j.settings.multi_cut = 2;
         j.settings.weed_border = 0.25;
         j.settings.tool_map = {ToolAssign{"#ff0000", 2}};
         j.contours.push_back(contour("red", {{3, 1}, {4, 1}, {4, 2}}, true, "#FF0000"));
         Contour bow = contour("bow", {{1, 10}, {2, 11}, {3, 11.4}, {4, 11.5}, {5, 11.4}, {6, 11}, {7, 10}});
         // Given red's colour, the bow shares its entry in the tool map, so a curve that can be
         // fitted with arcs is cut with the second tool.
         bow.colour = "#ff0000";
         j.contours.push_back(bow);
         test::fit_witness(j);
       }},
      {"set origin token exempt", [](PlotJob&, Driver& d) {
         // PG is listed among the separator tokens, yet the set-origin step asks for it, so it is
         // no finding. In MutatedStreams the same token without that step is reported twice.
         d.end_of_job.steps = {EndStep{EndStepKind::set_origin, {}, "!PG", ""}};
         d.separator = Separator{true, {"PG"}, "-", ""};
       }},
  };
  for (const Case& c : cases) {
    PlotJob job = job_of({square("sq", 1, 1, 1)});
    Driver d = fixture_driver();
    c.setup(job, d);
    // The streamed text is evaluated only when the comparison fails, so the second compilation
    // costs nothing in a passing run and prints the offending stream in a failing one.
    EXPECT_EQ(simulate(job, d), Findings{}) << c.name << "\n" << *compile_plot_job(job, d, true)->bytes;
  }
}

// Runs one two-colour job on two loaded descriptions: with two tools the map must show in the
// stream, with one tool it must leave no trace.
TEST(SimulatePlotJob, CutByColourReadsBackOnHpglAndDmplDescriptions) {
  const std::string lift = "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }] }";
  auto by_colour = [](const Driver& d) {
    PlotJob job = job_of({contour("red", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, "#FF0000"),
                          square("green", 3, 1, 1)});
    // The job has to refer to the description under test, so id and revision are copied from the
    // parsed driver and not left at the fixture's values.
    job.driver_id = d.id;
    job.driver_revision = d.revision;
    job.blank = Blank{10, 24, 0};
    job.settings.cut_by_colour = true;
    job.settings.tool_map = {ToolAssign{"#ff0000", 2}, ToolAssign{"#009846", 1}};
    return job;
  };
  {
    // A loaded two-tool HP-GL description: the blade is lifted before every select.
    Driver d = parsed(test::minimal_hpgl()
                          .set("commands", "commands = { initialise = [\"IN\"], select_tool = \"SP{tool}\", "
                                           "move_up = \"PU{x},{y}\", move_down = \"PD{x},{y}\", "
                                           "terminate = [\"PU0,0\"] }")
                          .set("capabilities", "capabilities = { tools = 2, arcs = false, cross_cut = false }")
                          .set("end_of_job", lift)
                          .text());
    const PlotJob job = by_colour(d);
    auto report = simulate_plot_job(job, d);
    ASSERT_TRUE(report.has_value()) << report.error().message;
    EXPECT_EQ(messages(report->findings), Findings{}) << *report->job.bytes;
    EXPECT_TRUE(report->passed);
    // Two contours on tools 2 and 1 make one change, so taking up the first tool does not count.
    EXPECT_EQ(report->job.stats.tool_changes, 1u);
    // The blade finishes red at its start, lifts on the same spot, changes tool and only then
    // travels to green at x = 3 in, which is 3048 units. Any other order would change tools with
    // the blade down or drag it across.
    EXPECT_NE(report->job.bytes->find("PD1016,1016;\nPU1016,1016;\nSP1;\nPU3048,1016;"), std::string::npos)
        << *report->job.bytes;
  }
  {
    // A DM/PL machine leaves tools to its panel: one tool, so the map changes nothing.
    Driver d = parsed(test::minimal_dmpl().set("end_of_job", lift).text());
    PlotJob job = by_colour(d);
    EXPECT_EQ(simulate(job, d), Findings{});
    // The bytes are compared with and without cut by colour, because a stream free of findings
    // could still differ between the two.
    const auto with = compile_plot_job(job, d, true);
    job.settings.cut_by_colour = false;
    const auto without = compile_plot_job(job, d, true);
    ASSERT_TRUE(with && without);
    EXPECT_EQ(*with->bytes, *without->bytes);
    EXPECT_EQ(with->stats.tool_changes, 0u);
  }
}

// Searches for a stream that ends on an arc, since whether the last stretch is fitted as an arc
// depends on the radius. Twenty or so quarter circles are compiled and those of the wanted shape
// are checked.
TEST(SimulatePlotJob, ACutEndingOnAnArcNeedsNoLiftAtTheLastPenMove) {
  // With no end-of-job steps the closing lift must stand where the head is; after
  // an arc that is the arc's end, not the point of the last pen-down move.
  Driver d = fixture_driver();
  d.commands.arc_relative = "AR{dx},{dy},{sweep},{chord};";
  bool ended_on_arc = false;
  for (double r = 1.0; r < 3.0; r += 0.1) {
    std::vector<JobPoint> quarter;
    for (int a = 0; a <= 90; ++a) {
      quarter.push_back({4 + r * std::cos(a * 0.017453292519943295), 4 + r * std::sin(a * 0.017453292519943295)});
    }
    PlotJob job = job_of({contour("quarter", quarter)});
    auto compiled = compile_plot_job(job, d, true);
    ASSERT_TRUE(compiled.has_value());
    const std::string& bytes = *compiled->bytes;
    // The last PU is the driver's PU0,0, so the search starts again just before it to find the
    // closing lift.
    const auto lift = bytes.rfind("PU", bytes.rfind("PU") - 1);
    const auto last_arc = bytes.rfind("AR");
    const auto last_pd = bytes.rfind("PD");
    // Keeps only streams whose last cutting command before the lift is an arc. A stream with no PD
    // is skipped as well, since npos compares greater than any position.
    if (last_arc == std::string::npos || last_arc < last_pd || last_arc > lift) continue;
    ended_on_arc = true;
    EXPECT_EQ(simulate(job, d), Findings{}) << bytes;
  }
  // Without this the test would pass even if every radius had been skipped.
  EXPECT_TRUE(ended_on_arc);
}

// Sends the same square through HP-GL and DM/PL descriptions, each with and without its emulation
// setting, so that the extra text an emulation brings must also be readable by the check.
TEST(SimulatePlotJob, GoldenStreamsOfTheCompilerPass) {
  const std::string commands =
      "commands = { initialise = [\"IN\"], move_up = \"PU{x},{y}\", move_down = \"PD{x},{y}\", "
      "terminate = [\"PU0,0\"] }";
  const std::string lift = "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }] }";
  for (const char* language : {"language = { dialect = \"hpgl\" }",
                               "language = { dialect = \"hpgl\", emulation = \"summa-hpgl\" }"}) {
    Driver d = parsed(test::minimal_hpgl().set("commands", commands).set("end_of_job", lift).set("language", language).text());
    PlotJob job = job_of({square("sq", 1, 1, 1)});
    job.driver_id = d.id;
    job.driver_revision = d.revision;
    job.blank = Blank{10, 24, 0};
    EXPECT_EQ(simulate(job, d), Findings{}) << language;
  }
  for (const char* language : {"language = { dialect = \"dmpl\", terminator = \" \" }",
                               "language = { dialect = \"dmpl\", terminator = \" \", emulation = \"summa-dmpl\" }"}) {
    Driver d = parsed(test::minimal_dmpl().set("end_of_job", lift).set("language", language).text());
    PlotJob job = job_of({square("sq", 1, 1, 1)});
    job.driver_id = d.id;
    job.driver_revision = d.revision;
    job.blank = Blank{10, 24, 0};
    EXPECT_EQ(simulate(job, d), Findings{}) << language;
  }
}

// Each description here loads and compiles, and the fault shows only when the bytes are read back.
// The first two streams cannot be read, so the whole check is refused; the third reads well but
// cuts the wrong shape, so it returns a report with findings.
TEST(SimulatePlotJob, KnownTrapsLoadAndPreviewThenFailTheReadBack) {
  const std::string lift = "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }] }";
  auto job_for = [](const Driver& d, std::vector<Contour> contours) {
    PlotJob job = job_of(std::move(contours));
    job.driver_id = d.id;
    job.driver_revision = d.revision;
    job.blank = Blank{10, 24, 0};
    return job;
  };
  {
    // DM/PL left at the HP-GL terminator: "EC1;" is a word and a stray ";".
    Driver d = parsed(test::minimal_dmpl()
                          .set("language", "language = { dialect = \"dmpl\" }")
                          .set("end_of_job", lift)
                          .text());
    const PlotJob job = job_for(d, {square("sq", 1, 1, 1)});
    // Compiled without keeping the bytes, the job is accepted. This proves that the refusal below
    // comes from reading the stream and not from compiling it.
    ASSERT_TRUE(compile_plot_job(job, d, false).has_value());
    auto r = simulate_plot_job(job, d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), plot_error_new(PlotErrorKind::SIMULATION_FAILED,
                                        "byte 6: expected a DM/PL word and found `;`"));
  }
  {
    // A move template that carries "{tool}": the emitter leaves it as text.
    Driver d = parsed(test::minimal_hpgl()
                          .set("commands", "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y}{tool};\", "
                                           "move_down = \"PD{x},{y};\", terminate = [\"PU0,0;\"] }")
                          .set("end_of_job", lift)
                          .text());
    const PlotJob job = job_for(d, {square("sq", 1, 1, 1)});
    // As above, plain compilation succeeds, so the leftover brace is first noticed by the reader,
    // which reports its byte position.
    ASSERT_TRUE(compile_plot_job(job, d, false).has_value());
    auto r = simulate_plot_job(job, d);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), plot_error_new(PlotErrorKind::SIMULATION_FAILED, "byte 16: `{` is not a parameter"))
        << r.error().message;
  }
  {
    // AA takes an absolute centre: relative arcs written with it trace somewhere else.
    Driver d = parsed(test::minimal_hpgl()
                          .set("schema", "schema = 2")
                          .set("commands", "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y};\", "
                                           "move_down = \"PD{x},{y};\", arc_relative = \"AA{dx},{dy},{sweep};\", "
                                           "terminate = [\"PU0,0;\"] }")
                          .set("capabilities", "capabilities = { tools = 1, arcs = true, cross_cut = false }")
                          .set("end_of_job", lift)
                          .text());
    const PlotJob job = job_for(d, {circle("round", 4, 4, 2)});
    ASSERT_TRUE(compile_plot_job(job, d, false).has_value());
    auto r = simulate_plot_job(job, d);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_FALSE(r->passed);
    ASSERT_FALSE(r->findings.empty());
    // The findings are turned into the error that the send path would give: one message, no
    // subject, and the missing contour named somewhere in the joined text.
    const PlotError refusal = read_back_refusal(*r);
    EXPECT_EQ(refusal.kind, PlotErrorKind::SIMULATION_FAILED);
    EXPECT_FALSE(refusal.subject.has_value());
    EXPECT_NE(refusal.message.find("\"round\" is in the job and not in the stream"), std::string::npos)
        << refusal.message;
  }
}

// The fixture driver's stream for one 1 in square at (1, 1) in, with its parser
// limited to 32767 and a panel separator setting that can be armed on AF.
const std::string kSquare =
    "IN;\nPU1016,1016;\nPD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\nPU1016,1016;\nPU0,0;\n";

// The limit of 32767 gives the out-of-range case something to exceed, and listing AF and PG as
// separator tokens lets the stream rules recognise them when nothing asked for them.
Driver rules_driver() {
  Driver d = fixture_driver();
  d.limits.max_coordinate_plu = 32767;
  d.separator = Separator{true, {"AF", "PG"}, "-", ""};
  return d;
}

// Changes the first occurrence only, so the fragment must be long enough to be unique: PU1016,1016
// alone would hit the opening move, not the closing lift. A fragment that is not found fails the
// test and then makes replace throw, so a mutation cannot silently do nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The square of kSquare with every point moved except the final PU0,0, which stays at the origin.
// With 0, 0 it gives exactly the text of kSquare.
std::string moved_square(int dx, int dy) {
  auto p = [dx, dy](int x, int y) { return std::to_string(x + dx) + "," + std::to_string(y + dy); };
  return "IN;\nPU" + p(1016, 1016) + ";\nPD" + p(2032, 1016) + ";\nPD" + p(2032, 2032) + ";\nPD" +
         p(1016, 2032) + ";\nPD" + p(1016, 1016) + ";\nPU" + p(1016, 1016) + ";\nPU0,0;\n";
}

// Moves along both axes, so the distance is longer than the shift itself: 7 units each way is the
// square root of 98, about 9.90 units.
std::string shifted_square(int by) { return moved_square(by, by); }

// Each stream departs from the compiled one in one respect, and the complete list of messages is
// compared, so an extra finding fails a case just as a missing one does. One mutation may rightly
// break several rules: a stray AF is both outside the allowlist and an unrequested data break.
TEST(ReadBackFindings, MutatedStreams) {
  const std::string allow = kAllow;
  struct Case {
    const char* name;
    std::string stream;
    Findings expected;
  } cases[] = {
      {"the compiled stream", kSquare, {}},
      {"PD with no PU before it", replaced(kSquare, "IN;\n", "IN;\nPD;\n"),
       {"a PD begins a contour with no PU to its start — that draws a cut across the roll"}},
      {"tool change with the blade down", replaced(kSquare, "PD1016,1016;\n", "PD1016,1016;\nSP1;\n"),
       {"a tool changes with the blade down"}},
      {"relative moves", replaced(kSquare, "IN;\n", "IN;\nPR;\nPA;\n"),
       {"PR appears; relative moves accumulate error across a job's points",
        "`PR` is outside the v1 allowlist " + allow}},
      {"G-code", replaced(kSquare, "IN;\n", "IN;\nG1X10;\n"),
       {"`G` is outside the v1 allowlist " + allow, "`G` is G-code shaped",
        "`X` is outside the v1 allowlist " + allow}},
      {"a data-break token nobody asked for", replaced(kSquare, "IN;\n", "IN;\nAF;\n"),
       {"`AF` is outside the v1 allowlist " + allow,
        "`AF` is a token this machine's panel may treat as a data break, and nothing asked for one"}},
      {"a bang token without a set-origin step", replaced(kSquare, "IN;\n", "IN;\n!PG;\n"),
       {"`PG` is outside the v1 allowlist " + allow,
        "`PG` is a token this machine's panel may treat as a data break, and nothing asked for one"}},
      {"behind the origin", replaced(kSquare, "IN;\n", "IN;\nPU-5,10;\n"),
       {"a coordinate of -5 is off the machine's own origin"}},
      {"past the parser", replaced(kSquare, "IN;\n", "IN;\nPU40000,0.5;\n"),
       {"a coordinate of 40000 exceeds this machine's 32767"}},
      {"ends blade-down", replaced(kSquare, "PU1016,1016;\nPU0,0;\n", ""),
       {"the last motion command is `PD` — the job ends blade-down",
        "the job ends [\"PD\", \"PD\"] and the driver's `[end_of_job]` expands to [\"PU\", \"PU\"]"}},
      {"shorter than its ending", "PU0,0;\n",
       {"\"sq\" is in the job and not in the stream", "blade-down length is 0.000 in and the job is 4.000 in",
        "the stream is shorter than its own end-of-job sequence ([\"PU\", \"PU\"])"}},
      {"the closing lift moves the head", replaced(kSquare, "PU1016,1016;\nPU0,0;", "PU0,0;\nPU0,0;"),
       {"the closing lift moves the head; with no end-of-job steps armed it must be at the position the head "
        "is already at"}},
      {"shifted beyond the gate", shifted_square(20),
       {"the stream contains a contour of 5 points that the job does not", "\"sq\" is in the job and not in the stream"}},
      {"shifted beyond the tolerance", shifted_square(7),
       {"the nearest match for a contour in the stream (\"sq\") is 9.90 plotter units away and this job allows 6.08",
        "\"sq\" is in the job and not in the stream"}},
      // The gate is 8.08 units: a least X 8 units off is still a candidate, 9 is not, either way.
      {"moved along X by the gate's whole part", moved_square(8, 0),
       {"the nearest match for a contour in the stream (\"sq\") is 8.00 plotter units away and this job allows 6.08",
        "\"sq\" is in the job and not in the stream"}},
      {"moved back along X by the gate's whole part", moved_square(-8, 0),
       {"the nearest match for a contour in the stream (\"sq\") is 8.00 plotter units away and this job allows 6.08",
        "\"sq\" is in the job and not in the stream"}},
      {"moved along X past the gate", moved_square(9, 0),
       {"the stream contains a contour of 5 points that the job does not", "\"sq\" is in the job and not in the stream"}},
      {"moved back along X past the gate", moved_square(-9, 0),
       {"the stream contains a contour of 5 points that the job does not", "\"sq\" is in the job and not in the stream"}},
      {"sent closed, came back open",
       replaced(replaced(kSquare, "PD1016,1016;\nPU1016,1016;", "PD1016,1017;\nPU1016,1017;"), "", ""),
       {"\"sq\" was sent closed and came back open"}},
  };
  const Driver d = rules_driver();
  const PlotJob job = job_of({square("sq", 1, 1, 1)});
  for (const Case& c : cases) {
    // The altered text goes straight to the checking half, as the compiler would not produce these
    // streams from this job.
    auto findings = read_back_findings(job, d, c.stream);
    ASSERT_TRUE(findings.has_value()) << c.name << ": " << findings.error().message;
    EXPECT_EQ(messages(*findings), c.expected) << c.name;
  }
}

// The hook's last point lies at y = 1.001 in, which rounds to 1017 units, one above its start at
// 1016. The stream returns to 1016 exactly. That single unit is within the tolerance, so the
// contour matches and only the lost gap is reported.
TEST(ReadBackFindings, OpenSentComesBackClosed) {
  const PlotJob job = job_of({contour("hook", {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1.001}})});
  const std::string stream =
      "IN;\nPU1016,1016;\nPD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\nPU1016,1016;\nPU0,0;\n";
  auto findings = read_back_findings(job, fixture_driver(), stream);
  ASSERT_TRUE(findings.has_value());
  EXPECT_EQ(messages(*findings), Findings{"\"hook\" was sent open and came back closed"});
}

TEST(ReadBackFindings, BladeLengthBeyondTheAllowance) {
  // A bottom edge that zigzags 5 units either side of the line: within the
  // tolerance everywhere, but a third longer.
  std::string zigzag = "IN;\nPU1016,1016;\n";
  // Each full step goes 8 units across and 10 up or down, about 12.8 units of blade travel. The
  // bottom edge grows from 1016 to about 1620 units, which brings the total to roughly 4.59 in
  // against the job's 4.
  for (int x = 1016 + 8, k = 0; x < 2032; x += 8, ++k) {
    zigzag += "PD" + std::to_string(x) + "," + std::to_string(k % 2 == 0 ? 1021 : 1011) + ";\n";
  }
  zigzag += "PD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\nPU1016,1016;\nPU0,0;\n";
  auto findings = read_back_findings(job_of({square("sq", 1, 1, 1)}), fixture_driver(), zigzag);
  ASSERT_TRUE(findings.has_value());
  // Exactly one finding: the contour itself still matches, and only the total length gives the
  // detour away.
  ASSERT_EQ(findings->size(), 1u) << messages(*findings).front();
  EXPECT_EQ(findings->front().message.rfind("blade-down length is 4.", 0), 0u) << findings->front().message;
  EXPECT_NE(findings->front().message.find(" in and the job is 4.000 in"), std::string::npos);
}

// Three passes ask for three squares of 4 in each, 12 in in all, and the stream holds two. A
// stream contour can use up only one reference, so the third stays unmatched and the length comes
// out at 8 in.
TEST(ReadBackFindings, MultiCutAndCopiesUseOneReferenceEach) {
  PlotJob job = job_of({square("sq", 1, 1, 1)});
  job.settings.multi_cut = 3;
  const std::string body = "PU1016,1016;\nPD2032,1016;\nPD2032,2032;\nPD1016,2032;\nPD1016,1016;\n";
  auto findings = read_back_findings(job, fixture_driver(), "IN;\n" + body + body + "PU1016,1016;\nPU0,0;\n");
  ASSERT_TRUE(findings.has_value());
  EXPECT_EQ(messages(*findings),
            (Findings{"\"sq\" is in the job and not in the stream",
                      "blade-down length is 8.000 in and the job is 12.000 in"}));
}

// Three stages share one job and driver, and each builds on the settings left by the one before,
// so they cannot be reordered.
TEST(ReadBackFindings, AdvanceRules) {
  Driver d = fixture_driver();
  d.end_of_job.steps = {EndStep{EndStepKind::advance_media, Advance{Advance::Kind::setting, 0}, "", ""}};
  PlotJob job = job_of({square("sq", 1, 1, 1)});
  // The driver's own terminate PU0,0 winds the film back after the advance.
  job.settings.advance_in = 2;
  EXPECT_EQ(simulate(job, d),
            Findings{"a bare PU0,0 follows the media advance — it winds the film back and undoes exactly what the "
                     "advance was for"});
  // An advance of nothing does not clear what the job reached.
  d.commands.terminate = {"SP0;"};
  // The square's far side is at 2 in, or 2032 units. An advance of 0 adds nothing to that, so
  // target and reach are equal, and equal already counts as not clearing.
  job.settings.advance_in = 0;
  EXPECT_EQ(simulate(job, d), Findings{"the advance moves the feed axis to 2032 and the job already reached 2032 — "
                                       "the film would not clear the cutting strip"});
  // With stop at end the sequence is the closing lift and the terminate statements only.
  job.settings.stop_at_end = true;
  // Only the closing lift remains. Stopping at the end drops the advance step, and the SP0 in
  // terminate adds nothing while tool selection is not in play.
  EXPECT_EQ(expected_end_of_job(job, d).mnemonics, Findings{"PU"});
  EXPECT_EQ(simulate(job, d), Findings{});
}

// Checks the expected ending on its own, without a stream. The steps and the terminate text mix
// upper and lower case, spaces and several statements in one string, and the result must still be
// a plain list of upper-case mnemonics.
TEST(StreamRules, EndOfJobSequence) {
  Driver d = fixture_driver();
  d.commands.select_tool = "SP{tool};";
  d.commands.terminate = {"PU0,0;sp0;SPX1", "  IN  "};
  d.end_of_job.steps = {EndStep{EndStepKind::lift_tool, {}, "", ""},
                        EndStep{EndStepKind::return_origin, {}, "", ""},
                        EndStep{EndStepKind::park_tool, {}, "", ""},
                        EndStep{EndStepKind::set_origin, {}, " !pg ", ""},
                        EndStep{EndStepKind::separator, {}, "AF", ""},
                        EndStep{EndStepKind::machine_owned, {}, "", "n"},
                        EndStep{EndStepKind::advance_media, Advance{Advance::Kind::inches, 1}, "", ""},
                        EndStep{EndStepKind::advance_media, Advance{Advance::Kind::inches, 1}, "", ""}};
  PlotJob job = job_of({square("sq", 1, 1, 1)});
  auto e = expected_end_of_job(job, d);
  // With neither a condition nor cross cut set, the parking step, the separator step and sp0 leave
  // no entry. SPX1 is kept as SPX, so it is not mistaken for a tool selection.
  EXPECT_EQ(e.mnemonics, (Findings{"PU", "PU", "PG", "PU", "PU", "PU", "SPX", "IN"}));
  // Counting from 0, entry 4 is the second of the two advances, so the last advance is the one
  // remembered. What matters to the rules is the motion that follows it.
  EXPECT_EQ(e.advance, std::optional<std::size_t>(4));
  job.settings.condition = 3;
  job.settings.cross_cut = true;
  // Setting both options brings in the three entries missing above: SP from parking, AF from the
  // separator and SP from terminate.
  EXPECT_EQ(expected_end_of_job(job, d).mnemonics,
            (Findings{"PU", "PU", "SP", "PG", "AF", "PU", "PU", "PU", "SP", "SPX", "IN"}));

  Driver dm = fixture_driver();
  dm.language.dialect = Dialect::dmpl;
  dm.language.terminator = " ";
  dm.commands.terminate = {"@ H U1,2 EC1 V10 L0"};
  // Six DM/PL words go in and at most four entries come out, so some words add nothing to the
  // sequence. The result uses the HP-GL names, which lets both dialects share one comparison.
  EXPECT_EQ(expected_end_of_job(job, dm).mnemonics, (Findings{"PU", "PU", "PU", "?"}));
}

TEST(ContourDeviation, ProportionalWindow) {
  using P = std::vector<PlotterPoint>;
  // A lone point and a path of zero length have no proportions to compare, so their deviation is
  // infinite and they can never count as a match.
  EXPECT_EQ(contour_deviation(P{{0, 0}}, P{{0, 0}, {1, 0}}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(contour_deviation(P{{0, 0}, {0, 0}}, P{{0, 0}, {1, 0}}), std::numeric_limits<double>::infinity());
  // The extra point in the middle of the second line makes no difference: the lines are compared
  // by position along their length, not point by point, and they lie 3 units apart throughout.
  EXPECT_DOUBLE_EQ(contour_deviation(P{{0, 3}, {100, 3}}, P{{0, 0}, {50, 0}, {100, 0}}), 3.0);
  // The same points in the other direction are far apart at equal proportions.
  EXPECT_DOUBLE_EQ(contour_deviation(P{{0, 0}, {100, 0}}, P{{100, 0}, {0, 0}}), 0.0);
  const auto c = cumulative_lengths(P{{0, 0}, {3, 4}, {3, 10}});
  // Running totals start at 0: the first leg is a 3-4-5 triangle and adds 5, the second climbs 6
  // and brings the total to 11.
  EXPECT_EQ(c.at, (std::vector<double>{0, 5, 11}));
  EXPECT_EQ(c.total, 11.0);
  EXPECT_EQ(list_form({"a\"b", "c\\d", "e\nf"}), "[\"a\\\"b\", \"c\\\\d\", \"e\\nf\"]");
  EXPECT_EQ(list_form({}), "[]");
}

// Follows one square through the reference builder while the settings change. The pieces are
// transformed once and reused, so the differences come from reference_contours alone.
TEST(ReferenceContours, PassesWeedBorderOvercutAndPanels) {
  Driver d = fixture_driver();
  PlotJob job = job_of({square("sq", 1, 1, 1)});
  job.settings.multi_cut = 2;
  job.settings.weed_border = 0;
  auto pieces = transform_job(job, d)->pieces;
  auto refs = reference_contours(pieces, job, d);
  // Two passes of the square, then two of the border. A border margin of 0 still asks for a
  // border; only an unset value leaves it out.
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].id, "sq");
  EXPECT_EQ(refs[1], refs[0]);
  EXPECT_EQ(refs[2].id, "weed-border");
  EXPECT_EQ(refs[2].points.size(), 5u);  // the rectangle, closed
  job.settings.overcut_in = 0.5;
  refs = reference_contours(pieces, job, d);
  // Half an inch is 508 units, so the path runs on along its first edge from x = 1016 to 1524.
  EXPECT_EQ(refs[0].points.back(), (PlotterPoint{1524, 1016}));
  EXPECT_EQ(refs[2].points.size(), 6u);
  job.settings.segment_in = 1.0;  // panels of 1016 from the least feed 1016
  job.settings.multi_cut = 1;
  job.settings.weed_border = std::nullopt;
  job.settings.overcut_in = 0;
  // The square spans 1016 to 2032 in the feed direction and the first panel ends at 2032. The side
  // lying exactly on that edge goes to the next panel, which makes two references out of one
  // contour.
  EXPECT_EQ(reference_contours(pieces, job, d).size(), 2u);  // the far side is its own panel
}

}  // namespace
}  // namespace zeft::plotter
