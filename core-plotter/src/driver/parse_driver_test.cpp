/*
 * Runs small driver descriptions through `parse_driver` and holds each outcome to one of two
 * results: the text loads, or it is refused with an exact message, subject and kind. The table
 * rows start from a minimal HP-GL or DM/PL description that loads by itself, and the helpers swap
 * or append lines, so a refusal comes from what the row changed. Rows go through one checker,
 * while warnings and reading failures, which a row cannot express, have tests of their own.
 * Because the first broken rule is the one reported, rows with two faults also settle the order of
 * the rules.
 */
#include "driver/parse_driver.hpp"

#include <gtest/gtest.h>

#include "test_support/driver_texts.hpp"

namespace zeft::plotter {
namespace {

using test::DriverLines;
using test::minimal_dmpl;
using test::minimal_hpgl;

// Rows are brace-initialised by position, so the order of these fields is part of every table
// below, and moving one would shift texts into the wrong slot. A row that names its own `kind` has
// to write out `subject` too, even when it is the default, as the upper-left corner row does.
struct Case {
  const char* name;
  std::string text;
  std::string message;  // empty: the description loads
  // Matters for refusals alone: a row with an empty `message` returns from `expect_case` before
  // this and `kind` are compared. The DM/PL rows that load carry "mini-dmpl" without it being
  // checked.
  std::string subject = "mini-hpgl";
  PlotErrorKind kind = PlotErrorKind::DRIVER_INVALID;
};

// `line` is the complete TOML line with its key, so the key is written twice, as in `hp("schema",
// "schema = 3")`.
std::string hp(const std::string& key, const std::string& line) {
  return minimal_hpgl().set(key, line).text();
}
std::string hp_plus(const std::string& line) { return minimal_hpgl().add(line).text(); }
std::string dm(const std::string& key, const std::string& line) {
  return minimal_dmpl().set(key, line).text();
}
// The inner text becomes the whole `commands` table, so a row interested in one template still
// spells out `initialise`, both moves and `terminate`. Without them a missing entry could be what
// is refused, instead of the template under test.
std::string commands(const std::string& inner) { return hp("commands", "commands = { " + inner + " }"); }
// Puts the steps in a host-owned `end_of_job` beside a command set that has `select_tool`, so that
// the need of `park_tool` for that template is not what a row trips over. The row that tests this
// need builds its text from `minimal_hpgl` directly. `extra` goes in last and carries the
// `separator` line for the rows that need one.
std::string hp_steps(const std::string& steps, const std::string& extra = "") {
  return minimal_hpgl()
      .set("end_of_job", "end_of_job = { owner = \"host\", steps = [" + steps + "] }")
      .set("commands", "commands = { initialise = [\"IN;\"], select_tool = \"SP{tool};\", move_up = "
                       "\"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = [\"PU0,0;\"] }")
      .add(extra)
      .text();
}
// A step is an inline-table fragment with no comma of its own; rows join the fragments with commas
// in the order the steps are declared.
const std::string kLift = "{ step = \"lift_tool\" }";
const std::string kAdvance = "{ step = \"advance_media\", inches = 2 }";
// `cmd` lands between TOML quotes exactly as given, blanks and case included, which the rows with
// " !pg12 " and "!PG 1" depend on. A quote or backslash in it would be read as TOML syntax.
std::string origin(const std::string& cmd) { return "{ step = \"set_origin\", command = \"" + cmd + "\" }"; }

// Warnings are not looked at here, so a row that should load passes even when the description
// produced some. The tests that care about warnings call `parse_driver` themselves.
void expect_case(const Case& c) {
  auto r = parse_driver(c.text);
  if (c.message.empty()) {
    EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error().message);
    return;
  }
  // Stops on an unexpected load, because the lines below read `r.error()`, which is undefined
  // while the result holds a value. ASSERT returns from this function only, so the caller's loop
  // still goes on to the next row.
  ASSERT_FALSE(r) << c.name;
  // The whole text is compared, so rewording a refusal means changing its row as well. Number
  // formatting counts too: a limit written as 50.0 has to print as 50, and 50.5 as 50.5.
  EXPECT_EQ(r.error().message, c.message) << c.name;
  // `subject` is optional, and an empty optional equals no string, not even an empty one. A
  // refusal without a subject would fail here whatever the row says.
  EXPECT_EQ(r.error().subject, c.subject) << c.name;
  EXPECT_EQ(r.error().kind, c.kind) << c.name;
}

// The command rows show that a template is cut into statements at the terminator before it is
// judged: "IN;VS10;" is refused for "VS10" alone, and ";;" leaves nothing to judge and loads.
// G-code is recognised in two ways, a `G` or `M` followed at once by a number, or parameters
// written as addressed words. It takes more than one such word: "PA X10 Y20" is refused and "PA
// X10" loads.
TEST(ParseDriver, ValidationStepsInOrderWithExactMessages) {
  const std::string arcs_ok =
      "commands = { initialise = [\"IN;\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", "
      "arc_relative = \"AA{dx},{dy},{sweep}\", terminate = [] }";
  // Builds an arc driver with the parts a row may vary. `schema` defaults to 2 and `capable` to
  // true, the pair an `arc_relative` template needs, so a row can break one at a time. `extra` is
  // spliced in right after the arc template and before `terminate`, so it brings its own leading
  // comma, as in ", arc_chord_deg = 45".
  auto arcs = [&](const std::string& arc, const std::string& extra, int schema = 2,
                  bool capable = true) {
    return minimal_hpgl()
        .set("schema", "schema = " + std::to_string(schema))
        .set("capabilities", std::string("capabilities = { tools = 1, arcs = ") +
                                 (capable ? "true" : "false") + ", cross_cut = false }")
        .set("commands", "commands = { initialise = [], move_up = \"PU{x},{y};\", move_down = "
                         "\"PD{x},{y};\", arc_relative = \"" + arc + "\"" + extra + ", terminate = [] }")
        .text();
  };
  // The duplex refusals differ only in the transport named in front, which is printed as
  // `UsbPrint` or `File` and not as the `usb_print` or `file` written in the TOML.
  const std::string duplex_tail =
      " transport claims duplex — it is one-way, and a probe that cannot happen must not be offered";
  // Several rows sit on an edge. A chord angle must lie in (0, 45], so 45 loads while 0 and 45.5
  // are refused; a guaranteed width of 50 against a maximum of 50 loads and 50.5 does not. The
  // `nan` width is refused as not positive, which a test written as `x <= 0` would miss, since
  // ordered comparisons with NaN are false. Other rows carry two faults: the file transport that
  // has no extension and also claims duplex is refused for the extension, and a blank label is
  // reported ahead of the missing transport.
  const std::vector<Case> cases = {
      {"minimal loads", minimal_hpgl().text(), ""},
      {"schema 3", hp("schema", "schema = 3"),
       "schema 3 — this build reads 1 to 2, and guessing at a newer format is how a field that "
       "means something else reaches a blade"},
      {"schema 0", hp("schema", "schema = 0"),
       "schema 0 — this build reads 1 to 2, and guessing at a newer format is how a field that "
       "means something else reaches a blade"},
      {"blank id", hp("id", "id = \"   \""), "`id` is empty", "<unnamed driver>"},
      {"blank label", hp("label", "label = \"\""), "`label` is empty"},
      {"blank model", hp("model", "model = \"\\u3000\""), "`model` is empty"},
      {"verified without date", minimal_hpgl().set("status", "status = \"verified\"").add("verified_on = \" \"").text(),
       "status is `verified` with no `verified_on`. A driver is verified because a bench session "
       "made it so, and the date is the evidence"},
      {"calibrated without date", hp("status", "status = \"calibrated\""), ""},
      {"no document", hp("provenance", "provenance = { documents = [] }"),
       "`[provenance]` names no document"},
      {"document without date",
       hp("provenance", "provenance = { documents = [{ title = \"Manual\", retrieved = \" \" }] }"),
       "a `[provenance]` document is missing its title or its `retrieved` date (Manual)"},
      {"zero units",
       hp("geometry", "geometry = { plu_per_inch = 0, feed_axis = \"x\", flip_across = false, "
                      "origin = { corner = \"lower-left\", across_positive = \"away\" } }"),
       "`geometry.plu_per_inch` is zero"},
      {"zero feed", hp("limits", "limits = { max_across_in = 24, max_feed_in = 0 }"),
       "`[limits]` max_across_in and max_feed_in must both be positive"},
      {"nan across", hp("limits", "limits = { max_across_in = nan, max_feed_in = 10 }"),
       "`[limits]` max_across_in and max_feed_in must both be positive"},
      {"guaranteed equal", hp("limits", "limits = { max_across_in = 50, max_feed_in = 10, guaranteed_across_in = 50 }"), ""},
      {"guaranteed wider",
       hp("limits", "limits = { max_across_in = 50.0, max_feed_in = 10, guaranteed_across_in = 50.5 }"),
       "guaranteed_across_in 50.5 is wider than max_across_in 50"},
      {"guaranteed longer",
       hp("limits", "limits = { max_across_in = 50, max_feed_in = 10, guaranteed_feed_in = 10.25 }"),
       "guaranteed_feed_in 10.25 is longer than max_feed_in 10"},
      {"zero tools", hp("capabilities", "capabilities = { tools = 0, arcs = false, cross_cut = false }"),
       "`capabilities.tools` is zero — a cutter has at least one"},
      {"no transport", minimal_hpgl().drop("transport").text(),
       "no `[[transport]]` — there is no way to reach this machine"},
      {"usb duplex before serial without baud",
       hp("transport", "transport = [{ kind = \"usb_print\", duplex = true }, { kind = \"serial\" }]"),
       "a `UsbPrint`" + duplex_tail},
      {"serial without baud", hp("transport", "transport = [{ kind = \"serial\", baud = [] }]"),
       "a `serial` transport declares no baud rate"},
      {"serial mark parity loads",
       hp("transport", "transport = [{ kind = \"serial\", baud = [9600], parity = \"mark\" }]"), ""},
      {"file without extension",
       hp("transport", "transport = [{ kind = \"file\", duplex = true }]"),
       "a `file` transport declares no extension"},
      {"file empty extension", hp("transport", "transport = [{ kind = \"file\", extension = \"\" }]"), ""},
      {"file duplex",
       hp("transport", "transport = [{ kind = \"file\", extension = \"plt\", duplex = true }]"),
       "a `File`" + duplex_tail},
      {"tcp duplex", hp("transport", "transport = [{ kind = \"tcp_raw\", duplex = true }]"), ""},
      {"empty terminator", hp("language", "language = { dialect = \"hpgl\", terminator = \"\" }"),
       "`language.terminator` is empty"},
      {"arc on schema 1", arcs("AA{dx},{dy},{sweep}", "", 1),
       "`commands.arc_relative` needs `schema = 2`; a file claiming schema 1 while using a schema "
       "2 command has not been read by anybody"},
      {"arc without capability", arcs("AA{dx},{dy},{sweep}", "", 2, false),
       "`commands.arc_relative` is set while `capabilities.arcs = false` — the file says both "
       "that this machine takes arcs and that it does not"},
      {"arc without sweep", arcs("AA{dx},{dy}", ""),
       "`commands.arc_relative` names no {sweep} — an arc needs a centre and a sweep, and a "
       "template missing one would send a statement the machine reads as a different curve"},
      {"arc loads", arcs("AA{dx},{dy},{sweep}", ""), ""},
      {"chord without angle", arcs("AA{dx},{dy},{sweep},{chord}", ""),
       "`commands.arc_relative` and `commands.arc_chord_deg` disagree about the chord angle — "
       "declare both or neither"},
      {"chord 45", arcs("AA{dx},{dy},{sweep},{chord}", ", arc_chord_deg = 45"), ""},
      {"chord 45.5", arcs("AA{dx},{dy},{sweep},{chord}", ", arc_chord_deg = 45.5"),
       "`commands.arc_chord_deg` is 45.5 — a chord angle is degrees per interpolation step and "
       "outside (0, 45] it is not one"},
      {"chord 0", arcs("AA{dx},{dy},{sweep},{chord}", ", arc_chord_deg = 0"),
       "`commands.arc_chord_deg` is 0 — a chord angle is degrees per interpolation step and "
       "outside (0, 45] it is not one"},
      {"emulation other dialect",
       hp("language", "language = { dialect = \"hpgl\", emulation = \"summa-dmpl\" }"),
       "`language.emulation` switches the machine to DM/PL, and this driver's dialect is not DM/PL"},
      {"emulation same dialect", hp("language", "language = { dialect = \"hpgl\", emulation = \"summa-hpgl\" }"), ""},
      {"VS in initialise",
       commands("initialise = [\"IN;VS10;\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = []"),
       "`initialise` uses the mnemonic `VS` (in \"VS10\"), which is not one of [\"IN\", \"PA\", "
       "\"PU\", \"PD\", \"SP\", \"AA\", \"AR\"]. Widening that list is a code change and a schema "
       "bump — it is what stops a driver file setting force, speed or scale on a machine whose "
       "panel is supposed to own them"},
      {"unknown placeholder",
       commands("initialise = [], move_up = \"PU{x},{y};\", move_down = \"PD{x},{z};\", terminate = []"),
       "`move_down` uses the placeholder {z}; the closed set is [\"x\", \"y\", \"tool\", \"dx\", "
       "\"dy\", \"sweep\", \"chord\"]. A command with a checksum, a length prefix or a two-axis "
       "argument is not expressible in this format and should not be"},
      {"unclosed placeholder",
       commands("initialise = [], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y\", terminate = []"),
       "`move_down` has an unclosed placeholder: \"PD{x},{y\""},
      {"stray brace",
       commands("initialise = [], move_up = \"PU{x},{y};\", move_down = \"PD}\", terminate = []"),
       "`move_down` has a stray `}`: \"PD}\""},
      {"terminators only",
       commands("initialise = [], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = [\";;\"]"), ""},
      {"no mnemonic",
       commands("initialise = [], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = [\"10,20;\"]"),
       "`terminate` contains a statement with no mnemonic: \"10,20\""},
      {"G-code number",
       commands("initialise = [\"G1X10\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = []"),
       "`initialise` looks like G-code: \"G1X10\" — a `G` or `M` mnemonic followed immediately by "
       "a number. G-code is not a valid output of this module, ever"},
      {"G-code addressed words",
       commands("initialise = [\"PA X10 Y20\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = []"),
       "`initialise` looks like G-code: \"PA X10 Y20\" — parameters written as addressed words "
       "rather than comma-separated numbers. G-code is not a valid output of this module, ever"},
      {"one addressed word is not G-code",
       commands("initialise = [\"PA X10\"], move_up = \"PU{x},{y};\", move_down = \"PD{x},{y};\", terminate = []"),
       ""},
      {"two tools without select_tool",
       hp("capabilities", "capabilities = { tools = 2, arcs = false, cross_cut = false }"),
       "the driver claims more than one tool and declares no `select_tool` template"},
      {"two faults report the first", minimal_hpgl().set("label", "label = \" \"").drop("transport").text(),
       "`label` is empty"},
  };
  for (const auto& c : cases) expect_case(c);
}

// The lift rule looks at what comes before the first `lift_tool`: lift, advance, lift loads, while
// advance, lift is refused. Among the feed motions it is `return_origin` that conflicts, with
// `advance_media` as well as with `park_at_job_end`; those two together load. An owner of
// "machine" accepts a `machine_owned` step but not a `lift_tool`, which would be ours to emit.
TEST(ParseDriver, EndOfJobRules) {
  const std::string lift_first =
      "`[end_of_job].steps` puts something before `lift_tool`. Advancing film or moving the head "
      "with the blade still down cuts a line down the roll";
  // The run of 18 spaces belongs to the refusal text, as do the runs of 22 further down.
  // Collapsing one would break the exact comparison.
  const std::string origin_last =
      "`set_origin` must be the last step and come straight after `advance_media` —" +
      std::string(18, ' ') +
      "anywhere else it makes a point on the job, not the torn edge, the next origin";
  // The refused command is quoted inside the text, so this constant fits "!PG 1" alone; the
  // "!PG2x" row writes out its own copy.
  const std::string bad_origin =
      "`set_origin` names \"!PG 1\", which is not one of [\"!PG\"]" + std::string(22, ' ') +
      "followed by digits. It is the one end-of-job step that sends a literal token," +
      std::string(22, ' ') + "so it is held to its own list — otherwise it is a door past R1";
  // With this panel, letter case counts differently for the two steps that send a token. A
  // `separator` step has to match `selectable` exactly, so `PG` loads and `pg` is refused.
  // `set_origin` with `!pg` is still recognised as `PG` and refused, since the panel could be
  // armed on it.
  const std::string sep_panel = "separator = { has_panel_setting = true, selectable = [\"PG\"] }";
  // A `set_origin` command may have blanks around it, lower case letters and trailing digits, so "
  // !pg12 " loads; a blank inside ("!PG 1") or a letter after the digits ("!PG2x") is refused. Its
  // place is checked as well: lift, advance, origin loads, but a step after it, or no
  // `advance_media` directly before it, is refused. Where an advance of -1 and a bad origin
  // command stand together, the distance is reported. A `note` of blanks counts as none and prints
  // as "no evidence recorded".
  const std::vector<Case> cases = {
      {"lift advance origin", hp_steps(kLift + "," + kAdvance + "," + origin("!PG")), ""},
      {"advance before lift", hp_steps(kAdvance + "," + kLift), lift_first},
      {"lift advance lift", hp_steps(kLift + "," + kAdvance + "," + kLift), ""},
      {"negative advance", hp_steps(kLift + ", { step = \"advance_media\", inches = -0.5 }"),
       "`advance_media` distance is negative"},
      {"nan advance passes", hp_steps(kLift + ", { step = \"advance_media\", inches = nan }"), ""},
      {"negative advance before bad origin",
       hp_steps(kLift + ", { step = \"advance_media\", inches = -1 }," + origin("!PG 1")),
       "`advance_media` distance is negative"},
      {"park without select_tool",
       minimal_hpgl().set("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"park_tool\" }] }").text(),
       "`park_tool` needs a `select_tool` template and there is none"},
      {"origin with blank", hp_steps(kLift + "," + kAdvance + "," + origin("!PG 1")), bad_origin},
      {"origin lower case digits", hp_steps(kLift + "," + kAdvance + "," + origin(" !pg12 ")), ""},
      {"origin letter after digit", hp_steps(kLift + "," + kAdvance + "," + origin("!PG2x")),
       "`set_origin` names \"!PG2x\", which is not one of [\"!PG\"]" + std::string(22, ' ') +
           "followed by digits. It is the one end-of-job step that sends a literal token," +
           std::string(22, ' ') + "so it is held to its own list — otherwise it is a door past R1"},
      {"origin before advance", hp_steps(kLift + "," + origin("!PG") + "," + kAdvance), origin_last},
      {"origin not last",
       hp_steps(kLift + "," + kAdvance + "," + origin("!PG") + ", { step = \"home_carriage\" }"),
       origin_last},
      {"origin alone", hp_steps(origin("!PG")), origin_last},
      {"separator step without table", hp_steps(kLift + ", { step = \"separator\", command = \"PG\" }"),
       "`separator` step names `PG`, which is not in `[separator].selectable` for this machine"},
      {"separator step without panel setting",
       hp_steps(kLift + ", { step = \"separator\", command = \"PG\" }",
                "separator = { has_panel_setting = false, selectable = [\"PG\"], note = \"  \" }"),
       "`separator` step names `PG`, and this machine's panel has no HP-GL SEPARATOR setting to "
       "arm it on (no evidence recorded)"},
      {"separator step with note",
       hp_steps(kLift + ", { step = \"separator\", command = \"PG\" }",
                "separator = { has_panel_setting = false, selectable = [\"PG\"], note = \"menu 4\" }"),
       "`separator` step names `PG`, and this machine's panel has no HP-GL SEPARATOR setting to "
       "arm it on (menu 4)"},
      {"separator step not selectable",
       hp_steps(kLift + ", { step = \"separator\", command = \"pg\" }", sep_panel),
       "`separator` step names `pg`, which is not in `[separator].selectable` for this machine"},
      {"separator step selectable", hp_steps(kLift + ", { step = \"separator\", command = \"PG\" }", sep_panel), ""},
      {"origin token on the panel",
       hp_steps(kLift + "," + kAdvance + "," + origin("!pg"), sep_panel),
       "`set_origin` sends `!pg`, and `PG` is a SEPARATOR token this machine's" +
           std::string(18, ' ') +
           "panel can be armed on — it could cut the roll there. Allowed only where the" +
           std::string(18, ' ') + "panel has no SEPARATOR setting"},
      {"origin token without panel setting",
       hp_steps(kLift + "," + kAdvance + "," + origin("!pg"),
                "separator = { has_panel_setting = false, selectable = [\"PG\"] }"),
       ""},
      {"return and advance", hp_steps(kLift + ", { step = \"return_origin\" }," + kAdvance),
       "`[end_of_job].steps` arms both `return_origin` and `advance_media`. They are opposite "
       "motions on the feed axis: whichever runs second undoes the other"},
      {"return and park", hp_steps(kLift + ", { step = \"return_origin\" }, { step = \"park_at_job_end\" }"),
       "`[end_of_job].steps` arms both `return_origin` and `park_at_job_end`. They are opposite "
       "motions on the feed axis: whichever runs second undoes the other"},
      {"park and advance", hp_steps(kLift + ", { step = \"park_at_job_end\" }," + kAdvance), ""},
      {"machine owner with steps",
       hp("end_of_job", "end_of_job = { owner = \"machine\", steps = [{ step = \"lift_tool\" }] }"),
       "`[end_of_job].owner = \"machine\"` and yet steps are declared for us to emit"},
      {"machine owner with owned steps",
       hp("end_of_job", "end_of_job = { owner = \"machine\", steps = [{ step = \"machine_owned\", note = \"n\" }] }"),
       ""},
  };
  for (const auto& c : cases) expect_case(c);
}

TEST(ParseDriver, ConfidenceAndOrigin) {
  // Both refusals end in this list, and since it is compared as text, the order of the six paths
  // matters as much as their names.
  const std::string six =
      "[\"geometry.plu_per_inch\", \"geometry.feed_axis\", \"geometry.flip_across\", "
      "\"geometry.origin.corner\", \"limits.max_across_in\", \"limits.max_feed_in\"]";
  // Hides the file-level `origin`, which builds an end-of-job step; within this test the name
  // means a `geometry` line. Everything but the corner and the across direction stays constant, so
  // those two decide the outcome.
  auto origin = [](const std::string& corner, const std::string& across) {
    return hp("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = "
                          "false, origin = { corner = \"" + corner + "\", across_positive = \"" +
                              across + "\" } }");
  };
  // `inferred` and `unknown` are limited to the six listed paths, so `across_positive` is refused
  // as inferred yet loads as measured, and `feed_axis` loads as inferred. A path must also be
  // written in full: "feed_axis" alone is not known. The last confidence row writes "zzz" before
  // "aaa" and expects "aaa" to be reported, so the refusal does not depend on the order in the
  // file. An upper corner is the one fault here with its own kind, which lets a caller tell it
  // from a malformed description.
  const std::vector<Case> cases = {
      {"across inferred", hp_plus("confidence = { \"geometry.origin.across_positive\" = \"inferred\" }"),
       "\"geometry.origin.across_positive\" is marked `Inferred`, and only the six paths a wrong "
       "value destroys material through may be: " + six},
      {"page length unknown", hp_plus("confidence = { \"limits.page_length_default_in\" = \"unknown\" }"),
       "\"limits.page_length_default_in\" is marked `Unknown`, and only the six paths a wrong "
       "value destroys material through may be: " + six},
      {"across measured", hp_plus("confidence = { \"geometry.origin.across_positive\" = \"measured\" }"), ""},
      {"critical inferred", hp_plus("confidence = { \"geometry.feed_axis\" = \"inferred\" }"), ""},
      {"short path", hp_plus("confidence = { \"feed_axis\" = \"vendor\" }"),
       "`[confidence]` names \"feed_axis\", which is not a field path this format knows. Write the "
       "full dotted path as a quoted key, e.g. \"geometry.feed_axis\""},
      {"paths in byte order",
       hp_plus("confidence = { \"zzz\" = \"vendor\", \"aaa\" = \"vendor\" }"),
       "`[confidence]` names \"aaa\", which is not a field path this format knows. Write the full "
       "dotted path as a quoted key, e.g. \"geometry.feed_axis\""},
      {"upper left", origin("upper-left", "away"),
       "`geometry.origin.corner` is an upper corner. On a roll of indefinite length there is no "
       "upper datum along the feed axis, no target machine documents one, and the arithmetic has "
       "never been exercised — so this is refused here rather than producing a job that looks "
       "right and lands somewhere else",
       "mini-hpgl", PlotErrorKind::UNSUPPORTED_ORIGIN},
      {"centre", origin("centre", "away"), ""},
  };
  for (const auto& c : cases) expect_case(c);
}

// One description triggers both warnings, so their order can be checked along with their text: the
// separator collision comes first, then the across direction.
TEST(ParseDriver, WarningsTravelWithTheDriverInOrder) {
  // The selectable tokens are PU, IN, pg, IN, and the warning names "IN, PU". The repeated IN is
  // folded into one, the order is not the one in the file, and `pg` drops out because the opening
  // statements do not send it. The "OFF" from `must_be` is quoted at the end of the message.
  // Turning `across_positive` to "toward-operator" brings the second warning.
  auto r = parse_driver(minimal_hpgl()
                            .set("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"x\", "
                                             "flip_across = false, origin = { corner = \"lower-left\", "
                                             "across_positive = \"toward-operator\" } }")
                            .add("separator = { selectable = [\"PU\", \"IN\", \"pg\", \"IN\"], must_be = \"OFF\" }")
                            .text());
  ASSERT_TRUE(r) << r.error().message;
  // Has to be an ASSERT, since the lines below index entries 0 and 1, and reading past the end of
  // a vector is undefined.
  ASSERT_EQ(r->warnings.size(), 2u);
  EXPECT_EQ(r->warnings[0],
            (PlotWarning{PlotWarningCode::SEPARATOR_COLLISION,
                         "This machine's HP-GL SEPARATOR can be armed on IN, PU, and every job "
                         "sends IN and PU in its opening statements. Armed on one of those, the "
                         "machine cross-cuts the roll at the START of the job. It must read "
                         "\"OFF\".",
                         "mini-hpgl"}));
  EXPECT_EQ(r->warnings[1].code, PlotWarningCode::UNTESTED_ACROSS_DIRECTION);
  EXPECT_EQ(r->warnings[1].message,
            "`across_positive = \"toward-operator\"` composes a second flip with `flip_across`. No "
            "target machine documents it and no bench session has run it, so treat any job from "
            "this driver as unproven until a calibration square says otherwise.");
  EXPECT_EQ(r->warnings[1].subject, "mini-hpgl");

  // The panel setting decides, not the token: PU is selectable here just as above, but with
  // `has_panel_setting = false` nothing can be armed on it and no warning is given. Above, the key
  // was left out and the warning still came, so leaving it out does not silence it.
  auto quiet = parse_driver(
      minimal_hpgl().add("separator = { has_panel_setting = false, selectable = [\"PU\"] }").text());
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(quiet->warnings.empty());
}

TEST(ParseDriver, FullFixtureLoads) {
  auto r = parse_driver(test::read_testdata("hpgl_full.toml"));
  ASSERT_TRUE(r) << r.error().message;
  // Loading alone would not be enough: a separator collision or a "toward-operator" direction
  // added to the fixture would still load, and would show up only here.
  EXPECT_TRUE(r->warnings.empty());
}

// The text stops after `schema`, so reading fails before there is a `Driver` whose id could be
// named. The kind is the same as for a broken rule; the missing subject and the "does not parse"
// wording tell the two apart. The closing newline is part of the message.
TEST(ParseDriver, ReadingFailureHasNoSubject) {
  auto r = parse_driver("schema = 1\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PlotErrorKind::DRIVER_INVALID);
  // Tests that there is no subject at all; an optional holding an empty string would fail this.
  EXPECT_FALSE(r.error().subject);
  EXPECT_EQ(r.error().message, "the driver file does not parse: missing field `id`\n");
}

// These rules come on top of the general ones and are mostly prohibitions: no tool selection, no
// arcs, no second tool and no `separator` table, not even one with an empty list.
TEST(ParseDriver, DmplRules) {
  // `init` and `term` are the insides of TOML arrays, so each token string arrives with its own
  // quotes, and an empty argument gives an empty array. `extra` follows `move_down` and needs a
  // leading comma.
  auto cmds = [](const std::string& init, const std::string& term, const std::string& extra = "") {
    return dm("commands", "commands = { initialise = [" + init + "], move_up = \"U{x},{y}\", "
                          "move_down = \"D{x},{y}\"" + extra + ", terminate = [" + term + "] }");
  };
  const std::string hpgl_token = " sends an HP-GL token, and a DM/PL stream carries none";
  // Tokens within one string are separated by blanks and matched without regard to case: "EC1
  // VS10" is refused for "VS10" only, and "ec1 h" loads. An `EC1` in `terminate` is reported as
  // misplaced, even though `initialise` then sets no step size either. The `set_origin` row has no
  // `advance_media` before it, yet the HP-GL token refusal is the one expected. In the `ECN` row,
  // 10 inches at 1000 units to the inch become 10000 steps, which a machine taking 1016 to the
  // inch cuts as about 9.84 inches.
  const std::vector<Case> cases = {
      {"minimal loads", minimal_dmpl().text(), "", "mini-dmpl"},
      {"with its emulation", dm("language", "language = { dialect = \"dmpl\", emulation = \"summa-dmpl\" }"), "", "mini-dmpl"},
      {"move template",
       dm("commands", "commands = { initialise = [\"EC1\"], move_up = \"U{x},{y};\", move_down = \"D{x},{y}\", terminate = [] }"),
       "a DM/PL driver moves with `U{x},{y}` and `D{x},{y}` and nothing else (this one says "
       "\"U{x},{y};\" and \"D{x},{y}\")",
       "mini-dmpl"},
      {"select tool", cmds("\"EC1\"", "", ", select_tool = \"P{tool}\""),
       "a DM/PL driver selects no tool — the panel owns it, as R1 says", "mini-dmpl"},
      {"arcs", dm("capabilities", "capabilities = { tools = 1, arcs = true, cross_cut = false }"),
       "a DM/PL driver sends no arcs; `capabilities.arcs` must be false", "mini-dmpl"},
      {"two tools", dm("capabilities", "capabilities = { tools = 2, arcs = false, cross_cut = false }"),
       "a DM/PL driver has one tool", "mini-dmpl"},
      {"separator", minimal_dmpl().add("separator = { selectable = [] }").text(),
       "`[separator]` is an HP-GL panel setting; a DM/PL driver declares none", "mini-dmpl"},
      {"park tool",
       dm("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }, { step = \"park_tool\" }] }"),
       "`ParkTool`" + hpgl_token, "mini-dmpl"},
      {"set origin",
       dm("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\" }, { step = \"set_origin\", command = \"!PG\" }] }"),
       "`SetOrigin { command: \"!PG\" }`" + hpgl_token, "mini-dmpl"},
      {"speed token", cmds("\"EC1 VS10\"", ""),
       "`initialise` says \"VS10\", which is not one of [\"H\", \"A\", \"L0\", \"EC1\", \"ECN\", "
       "\"U\", \"P0\", \"E\", \"@\"]. Widening that list is a code change — it is what stops a "
       "driver file setting speed or force on a machine whose panel owns them",
       "mini-dmpl"},
      {"lower case tokens", cmds("\"ec1 h\"", "\"@\""), "", "mini-dmpl"},
      {"step size twice", cmds("\"EC1\", \"EC1\"", ""),
       "the step size (`EC1` or `ECN`) is set once, in `initialise`", "mini-dmpl"},
      {"step size only at the end", cmds("\"H\"", "\"EC1\""),
       "the step size (`EC1` or `ECN`) is set once, in `initialise`", "mini-dmpl"},
      {"no step size", cmds("\"H\"", "\"@\""),
       "a DM/PL driver sets its step size in `initialise` (`EC1` or `ECN`); the machine's own "
       "default is not something this file can know",
       "mini-dmpl"},
      {"ECN at 1000",
       cmds("\"ECN H\"", ""),
       "`ECN` is 1016 steps to the inch and `geometry.plu_per_inch` says 1000 — every job would "
       "come out 1.6 % the wrong size",
       "mini-dmpl"},
  };
  for (const auto& c : cases) expect_case(c);
}

}  // namespace
}  // namespace zeft::plotter
