/*
 * Runs driver texts through read_driver_text and checks both outcomes: the members of the Driver
 * when a text reads, and the wording of the report when it is refused. Accepted input comes from a
 * full fixture file and from a minimal text whose lines are replaced, dropped or appended. The
 * helper reason() cuts a report down to its final line, so that a long table of small changes can
 * be compared string for string. Further tests pin what surrounds that line, namely position,
 * quoted text and carets, and check that very deep nesting is refused.
 */
#include "driver/driver_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support/driver_texts.hpp"

namespace zeft::plotter {
namespace {

using test::minimal_hpgl;

// Repeated here as a literal instead of being taken from the reader, so a change of the wording
// there makes these tests fail.
const std::string kPrefix = "the driver file does not parse: ";

// The reason line of a refusal (the last line of its report).
std::string reason(const std::string& text) {
  auto r = read_driver_text(text);
  // A marker in place of a reason. A text that should be refused but reads then shows up as a
  // plain mismatch, and the error of a successful result is never touched.
  if (r) return "<read>";
  EXPECT_EQ(r.error().kind, PlotErrorKind::DRIVER_INVALID);
  // The reader builds its refusal from a kind and a message alone, so no subject is expected on
  // it.
  EXPECT_FALSE(r.error().subject.has_value());
  const std::string& m = r.error().message;
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
  EXPECT_TRUE(m.ends_with("\n")) << m;
  // The closing line break has to go first; otherwise the search for the last break below would
  // find it and leave an empty reason.
  std::string body = m.substr(0, m.size() - 1);
  if (body.rfind("\nin `") != std::string::npos &&
      body.rfind("\nin `") > body.rfind("^")) {  // unpositioned: reason then "in" line
    body = body.substr(0, body.rfind("\nin `"));
  }
  // A positioned report has several lines and its reason follows the caret line, so the text after
  // the last break is taken. An unpositioned one such as "missing field schema" is a single line
  // without a break, and there the 32 characters of the prefix are cut off instead.
  auto nl = body.rfind('\n');
  return nl == std::string::npos ? body.substr(kPrefix.size()) : body.substr(nl + 1);
}

TEST(DriverReader, FullFixtureReadsEveryRecordWithItsDefaults) {
  auto r = read_driver_text(test::read_testdata("hpgl_full.toml"));
  // An ASSERT is needed before the result is dereferenced, since an EXPECT would carry on and read
  // a Driver that is not there.
  ASSERT_TRUE(r) << r.error().message;
  const Driver& d = *r;
  EXPECT_EQ(d.schema, 2u);
  EXPECT_EQ(d.id, "test-hpgl-full");
  EXPECT_EQ(d.revision, 3u);
  EXPECT_EQ(d.status, DriverStatus::standard);
  // Kept as text: the date is quoted in the file, and a bare TOML date would be refused for this
  // key.
  EXPECT_EQ(d.verified_on, "2024-05-14");
  ASSERT_EQ(d.provenance.documents.size(), 1u);
  // Whole records are compared with values in member order, so a key wired to the wrong member
  // shows up, for instance id and url exchanged.
  EXPECT_EQ(d.provenance.documents[0],
            (Document{"TC-60 command reference", "TC-REF-2", "https://example.invalid/tc60.pdf",
                      "2024-04-02", "chapter 4"}));
  EXPECT_EQ(d.geometry, (Geometry{1016, FeedAxis::x, false,
                                  Origin{OriginCorner::lower_left, AcrossPositive::away}}));
  // Six numbers of like type sit side by side here, and all differ, so two swapped entries in the
  // field list cannot cancel out.
  EXPECT_EQ(d.limits, (Limits{24.0, 1968.5, 23.5, 196.85, 98.4, 2000000}));
  // The last member shows that an absent emulation stays unset and does not take a word from the
  // dialect.
  EXPECT_EQ(d.language, (Language{Dialect::hpgl, ";", "\n", "integer", std::nullopt}));
  EXPECT_EQ(d.commands.initialise, std::vector<std::string>{"IN;"});
  EXPECT_EQ(d.commands.select_tool, "SP{tool};");
  EXPECT_EQ(d.commands.arc_relative, "AR{dx},{dy},{sweep},{chord};");
  EXPECT_EQ(d.commands.arc_chord_deg, 5.0);
  EXPECT_EQ(d.commands.terminate, (std::vector<std::string>{"PU0,0;", "SP0;"}));
  // The empty list at the end stands for an absent queries key.
  EXPECT_EQ(d.capabilities, (Capabilities{2, true, false, {}}));
  ASSERT_TRUE(d.separator);
  EXPECT_EQ(*d.separator, (Separator{false, {"PG", "SP"}, "-",
                                     "the panel of this model has no SEPARATOR menu"}));
  ASSERT_EQ(d.conditions.size(), 1u);
  EXPECT_EQ(d.conditions[0], (Condition{"force", "Blade force", ConditionOwner::machine,
                                        "CONDITION menu", "1-38", ""}));
  EXPECT_EQ(d.end_of_job.owner, EndOfJobOwner::host);
  EXPECT_EQ(d.end_of_job.advance_default_in, 2.0);
  // The size is asserted first because the lines below index into the list.
  ASSERT_EQ(d.end_of_job.steps.size(), 3u);
  EXPECT_EQ(d.end_of_job.steps[0].step, EndStepKind::lift_tool);
  EXPECT_EQ(d.end_of_job.steps[1].step, EndStepKind::advance_media);
  // The fixture step gives the setting marker instead of a number, so the kind is what matters and
  // the number beside it is not checked.
  EXPECT_EQ(d.end_of_job.steps[1].inches.kind, Advance::Kind::setting);
  // A separator step keeps its text as written; nothing is expanded while reading.
  EXPECT_EQ(d.end_of_job.steps[2].command, "!PG");
  ASSERT_EQ(d.transport.size(), 2u);
  // Starting from a default Transport and setting three members makes the comparison cover the
  // rest too: a default that changed while reading, such as duplex or port, would break equality.
  Transport usb;
  usb.kind = TransportKind::usb_print;
  usb.queue_match = {"TC-60", "testmaker"};
  usb.note = "the USB print queue";
  EXPECT_EQ(d.transport[0], usb);
  EXPECT_EQ(d.transport[1].kind, TransportKind::serial);
  EXPECT_TRUE(d.transport[1].duplex);
  EXPECT_EQ(d.transport[1].baud, (std::vector<std::uint32_t>{9600, 19200}));
  EXPECT_EQ(d.transport[1].data_bits, 8);
  EXPECT_EQ(d.transport[1].stop_bits, 1);
  EXPECT_EQ(d.transport[1].flow, "xon_xoff");
  // Absent values must stay unset and not turn into 0 or empty text, so that a missing port can be
  // told from a given one.
  EXPECT_FALSE(d.transport[1].port);
  EXPECT_FALSE(d.transport[1].extension);
  ASSERT_EQ(d.setup.size(), 1u);
  // Unlike port, an absent source becomes empty text.
  EXPECT_EQ(d.setup[0].source, "");
  ASSERT_EQ(d.tool_map.size(), 1u);
  EXPECT_EQ(d.tool_map[0], (ToolMapEntry{"#009846", 1, "cut line"}));
  // Iterated in byte order of the path, whatever the file's order.
  std::vector<std::pair<std::string, ConfidenceLevel>> conf(d.confidence.begin(),
                                                            d.confidence.end());
  // Comparing as a vector makes the order part of the check: "geometry.feed_axis" comes before
  // "geometry.plu_per_inch" because f sorts before p, and "limits" follows "geometry".
  EXPECT_EQ(conf, (std::vector<std::pair<std::string, ConfidenceLevel>>{
                      {"geometry.feed_axis", ConfidenceLevel::vendor},
                      {"geometry.plu_per_inch", ConfidenceLevel::vendor},
                      {"limits.max_feed_in", ConfidenceLevel::measured}}));
}

TEST(DriverReader, OnlyTheRequiredKeysReadWithDefaults) {
  // The minimal text carries a transport line although the key is optional, so it is dropped to
  // leave the required keys alone.
  auto r = read_driver_text(minimal_hpgl().drop("transport").text());
  ASSERT_TRUE(r) << r.error().message;
  // Absent keys come back in two forms, which callers must tell apart: texts and lists are empty,
  // while the separator and the optional commands and limits have no value at all.
  EXPECT_EQ(r->verified_on, "");
  EXPECT_FALSE(r->separator);
  EXPECT_TRUE(r->conditions.empty());
  EXPECT_TRUE(r->transport.empty());
  EXPECT_TRUE(r->setup.empty());
  EXPECT_TRUE(r->tool_map.empty());
  EXPECT_TRUE(r->confidence.empty());
  EXPECT_FALSE(r->commands.select_tool);
  EXPECT_FALSE(r->commands.arc_relative);
  EXPECT_FALSE(r->limits.guaranteed_across_in);
  EXPECT_TRUE(r->capabilities.queries.empty());
  // Comparing the whole record shows that an end_of_job table with just an owner gives no note, no
  // steps and no default advance.
  EXPECT_EQ(r->end_of_job, (EndOfJob{EndOfJobOwner::host, "", {}, std::nullopt}));
}

// One row of the table below: a name printed on failure, the full driver text, and the reason it
// must give.
struct Mutation {
  const char* name;
  std::string text;
  std::string reason;  // "<read>" when the text must read
};

// Swaps the line of one key for another and leaves the rest valid, so the refusal can only come
// from that line. The key and the line are separate arguments because the line may spell the value
// in any form.
std::string with(const std::string& key, const std::string& line) {
  return minimal_hpgl().set(key, line).text();
}
// Appends after the last line of the minimal text, where a key still belongs to the root table.
// Used for keys the minimal text lacks, or to repeat one on purpose, as with the second id.
std::string plus(const std::string& line) { return minimal_hpgl().add(line).text(); }

TEST(DriverReader, OneLineMutationsGiveTheExactRefusal) {
  // Listed in the order of the word table in the reader, so reordering that table fails the cases
  // that use this string.
  const std::string statuses =
      "expected one of `verified`, `calibrated`, `untested`, `standard`, `experimental`";
  const std::string kinds = "expected one of `tcp_raw`, `usb_print`, `serial`, `file`";
  const std::string levels = "expected one of `vendor`, `measured`, `inferred`, `unknown`";
  // All 21 root keys in field-list order, optional ones included, since an unknown key is answered
  // with the complete list.
  const std::string driver_keys =
      "expected one of `schema`, `id`, `revision`, `label`, `vendor`, `model`, `status`, "
      "`verified_on`, `provenance`, `geometry`, `limits`, `language`, `commands`, "
      "`capabilities`, `separator`, `conditions`, `end_of_job`, `transport`, `setup`, "
      "`tool_map`, `confidence`";
  // Several rows come in pairs around a limit: 4294967295 reads as u32 and 4294967296 does not,
  // and 65535 and 65536 do the same for a port. Others fix which error wins: a bad or unknown key
  // is reported before a missing one, and of two missing keys the earlier in the field list is
  // named, schema before id. An enum may also be a table with one key whose value is empty, so {
  // verified = {} } reads, while an unquoted dotted path in confidence becomes such a table and
  // fails on the word feed_axis.
  const std::vector<Mutation> cases = {
      {"status word case", with("status", "status = \"Verified\""),
       "unknown variant `Verified`, " + statuses},
      {"status integer", with("status", "status = 3"), "wanted string or table"},
      {"status empty table", with("status", "status = {}"),
       "wanted exactly 1 element, found 0 elements"},
      {"status two keys", with("status", "status = { verified = {}, untested = {} }"),
       "wanted exactly 1 element, more than 1 element"},
      {"status one-key table", with("status", "status = { verified = {} }"), "<read>"},
      {"status one-key array", with("status", "status = { verified = [] }"), "<read>"},
      {"status one-key integer", with("status", "status = { verified = 1 }"),
       "expected table, found integer"},
      {"status one-key string", with("status", "status = { verified = \"x\" }"),
       "expected table, found string"},
      {"status one-key bad word", with("status", "status = { retired = {} }"),
       "unknown variant `retired`, " + statuses},
      {"schema max", with("schema", "schema = 4294967295"), "<read>"},
      {"schema over u32", with("schema", "schema = 4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"schema negative", with("schema", "schema = -1"),
       "invalid value: integer `-1`, expected u32"},
      {"schema string", with("schema", "schema = \"1\""),
       "invalid type: string \"1\", expected u32"},
      {"schema float", with("schema", "schema = 1.0"),
       "invalid type: floating point `1.0`, expected u32"},
      {"schema float 1.5", with("schema", "schema = 1.5"),
       "invalid type: floating point `1.5`, expected u32"},
      {"schema boolean", with("schema", "schema = true"),
       "invalid type: boolean `true`, expected u32"},
      {"label integer", with("label", "label = 5"),
       "invalid type: integer `5`, expected a string"},
      {"label array", with("label", "label = []"), "invalid type: sequence, expected a string"},
      {"verified_on quoted", plus("verified_on = \"2024-05-14\""), "<read>"},
      {"verified_on bare date", plus("verified_on = 2024-05-14"),
       "invalid type: map, expected a string"},
      {"root unknown key", plus("colour = \"red\""),
       "unknown field `colour`, " + driver_keys},
      {"root key case", plus("Status = \"standard\""), "unknown field `Status`, " + driver_keys},
      {"missing schema and id", minimal_hpgl().drop("schema").drop("id").text(),
       "missing field `schema`"},
      {"bad value beats missing key",
       minimal_hpgl().drop("end_of_job").set("status", "status = \"Verified\"").text(),
       "unknown variant `Verified`, " + statuses},
      {"unknown key beats missing key", minimal_hpgl().drop("schema").add("colour = 1").text(),
       "unknown field `colour`, " + driver_keys},
      {"kind capital", with("transport", "transport = [{ kind = \"Serial\" }]"),
       "unknown variant `Serial`, " + kinds},
      {"kind integer", with("transport", "transport = [{ kind = 1 }]"), "wanted string or table"},
      {"port max", with("transport", "transport = [{ kind = \"tcp_raw\", port = 65535 }]"),
       "<read>"},
      {"port over u16", with("transport", "transport = [{ kind = \"tcp_raw\", port = 65536 }]"),
       "invalid value: integer `65536`, expected u16"},
      {"data_bits over u8",
       with("transport", "transport = [{ kind = \"serial\", data_bits = 300 }]"),
       "invalid value: integer `300`, expected u8"},
      {"baud scalar", with("transport", "transport = [{ kind = \"serial\", baud = 9600 }]"),
       "invalid type: integer `9600`, expected a sequence"},
      {"baud negative element",
       with("transport", "transport = [{ kind = \"serial\", baud = [9600, -1] }]"),
       "invalid value: integer `-1`, expected u32"},
      {"transport empty inner array", with("transport", "transport = [[]]"),
       "invalid length 0, expected struct Transport with 13 elements"},
      {"transport positional", with("transport", "transport = [[\"tcp_raw\"]]"), "<read>"},
      {"transport string element", with("transport", "transport = [\"serial\"]"),
       "invalid type: string \"serial\", expected struct Transport"},
      {"transport table", minimal_hpgl().drop("transport").add("[transport]").add("kind = \"serial\"").text(),
       "invalid type: map, expected a sequence"},
      {"transport missing kind", with("transport", "transport = [{ duplex = true }]"),
       "missing field `kind`"},
      {"transport unknown key beats missing kind",
       with("transport", "transport = [{ duplex = true, speed = 1 }]"),
       "unknown field `speed`, expected one of `kind`, `duplex`, `requires_setup`, `port`, "
       "`queue_match`, `baud`, `data_bits`, `parity`, `stop_bits`, `flow`, `bridge`, "
       "`extension`, `note`"},
      {"provenance empty array", with("provenance", "provenance = []"),
       "invalid length 0, expected struct Provenance with 1 element"},
      {"document extra key",
       with("provenance",
            "provenance = { documents = [{ title = \"t\", retrieved = \"r\", page = 3 }] }"),
       "unknown field `page`, expected one of `title`, `id`, `url`, `retrieved`, `note`"},
      {"tool map colour spelling", plus("tool_map = [{ color = \"#009846\", tool = 1 }]"),
       "unknown field `color`, expected one of `colour`, `tool`, `label`"},
      {"tool negative", plus("tool_map = [{ colour = \"#009846\", tool = -1 }]"),
       "invalid value: integer `-1`, expected u32"},
      {"tool float", plus("tool_map = [{ colour = \"#009846\", tool = 2.0 }]"),
       "invalid type: floating point `2.0`, expected u32"},
      {"tool map missing both", plus("tool_map = [{ label = \"x\" }]"),
       "missing field `colour`"},
      {"tool map one positional", plus("tool_map = [[\"#009846\"]]"),
       "invalid length 1, expected struct ToolMapEntry with 3 elements"},
      {"tool map table", plus("tool_map = { colour = \"#009846\", tool = 1 }"),
       "invalid type: map, expected a sequence"},
      {"setup four positional", plus("setup = [[\"a\", \"b\", \"c\", \"d\"]]"),
       "invalid length 4, expected struct SetupStep with 6 elements"},
      {"setup five positional", plus("setup = [[\"a\", \"b\", \"c\", \"d\", \"e\"]]"), "<read>"},
      {"setup must_be integer",
       plus("setup = [{ key = \"k\", label = \"l\", must_be = 8, where = \"w\", why = \"y\" }]"),
       "invalid type: integer `8`, expected a string"},
      {"setup missing key and why",
       plus("setup = [{ label = \"l\", must_be = \"m\", where = \"w\" }]"),
       "missing field `key`"},
      {"setup string element", plus("setup = [\"x\"]"),
       "invalid type: string \"x\", expected struct SetupStep"},
      {"confidence unquoted path", plus("confidence = { geometry.feed_axis = \"measured\" }"),
       "unknown variant `feed_axis`, " + levels},
      {"confidence two unquoted paths",
       plus("confidence = { geometry.feed_axis = \"measured\", geometry.flip_across = \"vendor\" }"),
       "wanted exactly 1 element, more than 1 element"},
      {"confidence inferred array", plus("confidence = { \"geometry.feed_axis\" = { inferred = [0] } }"),
       "expected empty table"},
      {"confidence inferred table",
       plus("confidence = { \"geometry.feed_axis\" = { inferred = { a = 1 } } }"),
       "expected empty table"},
      {"confidence word case", plus("confidence = { \"geometry.feed_axis\" = \"Measured\" }"),
       "unknown variant `Measured`, " + levels},
      {"confidence leading blank", plus("confidence = { \"geometry.feed_axis\" = \" measured\" }"),
       "unknown variant ` measured`, " + levels},
      {"confidence integer", plus("confidence = { \"geometry.feed_axis\" = 1 }"),
       "wanted string or table"},
      {"confidence not a map", plus("confidence = \"measured\""),
       "invalid type: string \"measured\", expected a map"},
      {"confidence unknown path reads", plus("confidence = { \"geometry.feedaxis\" = \"vendor\" }"),
       "<read>"},
      {"geometry unknown key",
       with("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false, "
                        "origin = { corner = \"lower-left\", across_positive = \"away\" }, dpi = 1 }"),
       "unknown field `dpi`, expected one of `plu_per_inch`, `feed_axis`, `flip_across`, `origin`"},
      {"geometry date-time", with("geometry", "geometry = 2024-01-01"),
       "unknown field `$__toml_private_datetime`, expected one of `plu_per_inch`, `feed_axis`, "
       "`flip_across`, `origin`"},
      {"geometry missing origin",
       with("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false }"),
       "missing field `origin`"},
      {"feed axis capital",
       with("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"X\", flip_across = false, "
                        "origin = { corner = \"lower-left\", across_positive = \"away\" } }"),
       "unknown variant `X`, expected `x` or `y`"},
      {"corner center",
       with("geometry", "geometry = { plu_per_inch = 1016, feed_axis = \"x\", flip_across = false, "
                        "origin = { corner = \"center\", across_positive = \"away\" } }"),
       "unknown variant `center`, expected one of `lower-left`, `lower-right`, `centre`, "
       "`upper-left`, `upper-right`"},
      {"max coordinate float",
       with("limits", "limits = { max_across_in = 24, max_feed_in = 100, max_coordinate_plu = 32767.0 }"),
       "invalid type: floating point `32767.0`, expected i64"},
      {"dialect capitals", with("language", "language = { dialect = \"HPGL\" }"),
       "unknown variant `HPGL`, expected `hpgl` or `dmpl`"},
      {"emulation word", with("language", "language = { dialect = \"hpgl\", emulation = \"summa\" }"),
       "unknown variant `summa`, expected `summa-hpgl` or `summa-dmpl`"},
      {"commands without terminate",
       with("commands", "commands = { initialise = [], move_up = \"U\", move_down = \"D\" }"),
       "missing field `terminate`"},
      {"capabilities without cross_cut", with("capabilities", "capabilities = { tools = 1, arcs = false }"),
       "missing field `cross_cut`"},
      {"separator without selectable", plus("separator = { must_be = \"OFF\" }"),
       "missing field `selectable`"},
      {"conditions as table", plus("conditions = { key = \"k\" }"),
       "invalid type: map, expected a sequence"},
      {"condition owner", plus("conditions = [{ key = \"k\", label = \"l\", owner = \"host\", where = \"w\" }]"),
       "unknown variant `host`, expected `machine`"},
      {"end of job owner case", with("end_of_job", "end_of_job = { owner = \"Host\" }"),
       "unknown variant `Host`, expected `host` or `machine`"},
      {"end of job unknown key", with("end_of_job", "end_of_job = { owner = \"host\", advance_in = 2 }"),
       "unknown field `advance_in`, expected one of `owner`, `note`, `steps`, `advance_default_in`"},
      {"end step ignores other keys",
       with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"lift_tool\", advance_in = 2 }] }"),
       "<read>"},
      {"end step advance text",
       with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"advance_media\", inches = \"2\" }] }"),
       "data did not match any variant of untagged enum Advance"},
      {"end step advance capitals",
       with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"advance_media\", inches = \"$ADVANCE\" }] }"),
       "data did not match any variant of untagged enum Advance"},
      {"end step without inches",
       with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"advance_media\" }] }"),
       "missing field `inches`"},
      {"end step without step", with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ command = \"!PG\" }] }"),
       "missing field `step`"},
      {"end step unknown word",
       with("end_of_job", "end_of_job = { owner = \"host\", steps = [{ step = \"cut_off\" }] }"),
       "unknown variant `cut_off`, expected one of `lift_tool`, `home_carriage`, `return_origin`, "
       "`park_at_job_end`, `advance_media`, `park_tool`, `set_origin`, `separator`, `machine_owned`"},
      {"duplicate root key", plus("id = \"again\""), "duplicate key `id` in document root"},
      {"duplicate key in table", minimal_hpgl().drop("limits").add("[limits]").add("max_across_in = 1")
                                     .add("max_feed_in = 2").add("max_across_in = 3").text(),
       "duplicate key `max_across_in` in table `limits`"},
  };
  // The loop goes on after a mismatch, so one run shows all the rows that differ.
  for (const auto& c : cases) {
    // Equality and not a substring search: a missing backtick or an extra word in the reason
    // counts as a failure.
    EXPECT_EQ(reason(c.text), c.reason) << c.name;
  }
}

TEST(DriverReader, PositionedReportShowsLineColumnAndCarets) {
  // The unknown key is on line 16, columns 1 to 6.
  auto r = read_driver_text(minimal_hpgl().add("colour = \"red\"").text());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "the driver file does not parse: TOML parse error at line 16, column 1\n"
            "   |\n"
            "16 | colour = \"red\"\n"
            "   | ^^^^^^\n"
            "unknown field `colour`, expected one of `schema`, `id`, `revision`, `label`, "
            "`vendor`, `model`, `status`, `verified_on`, `provenance`, `geometry`, `limits`, "
            "`language`, `commands`, `capabilities`, `separator`, `conditions`, `end_of_job`, "
            "`transport`, `setup`, `tool_map`, `confidence`\n");

  // A value: the carets cover the value's characters.
  auto s = read_driver_text(minimal_hpgl().set("schema", "schema = \"1\"").text());
  ASSERT_FALSE(s);
  // The value starts at column 10, after six letters, a blank, the equals sign and another blank.
  // Three carets cover the digit and both quotes. With a one-digit line number the margin shrinks
  // to two blanks.
  EXPECT_EQ(s.error().message,
            "the driver file does not parse: TOML parse error at line 1, column 10\n"
            "  |\n"
            "1 | schema = \"1\"\n"
            "  |          ^^^\n"
            "invalid type: string \"1\", expected u32\n");
}

TEST(DriverReader, ColumnsAndCaretsCountCharactersNotBytes) {
  // "Überblick — ß" holds three two-byte letters and a three-byte dash: the
  // column of `5` (68) counts characters, not bytes (72).
  std::string line =
      "provenance = { documents = [{ title = \"Überblick — ß\", retrieved = 5 }] }";
  auto r = read_driver_text(minimal_hpgl().set("provenance", line).text());
  ASSERT_FALSE(r);
  // In bytes, Ü and ß add one each and the dash adds two, which is how 68 becomes 72. The 68
  // blanks after the bar are one separator and the 67 columns before the value, so the caret
  // stands under the 5.
  EXPECT_EQ(r.error().message,
            "the driver file does not parse: TOML parse error at line 8, column 68\n"
            "  |\n"
            "8 | " + line + "\n"
            "  |" + std::string(68, ' ') + "^\n"
            "invalid type: integer `5`, expected a string\n");
  // A string value of non-ASCII letters gets one caret per character.
  auto s = read_driver_text(minimal_hpgl().set("schema", "schema = \"äöü\"").text());
  ASSERT_FALSE(s);
  // Five carets are three letters and two quotes; counted in bytes the same value would take
  // eight. The breaks on both sides of the searched text make sure there are no further carets.
  EXPECT_NE(s.error().message.find("\n  |          ^^^^^\n"), std::string::npos)
      << s.error().message;
}

TEST(DriverReader, MissingRootKeyAndSyntaxErrorsAreFramed) {
  auto r = read_driver_text(minimal_hpgl().drop("schema").text());
  ASSERT_FALSE(r);
  // A key missing from the root has no narrower place to point at, so the report has neither a
  // position nor a quoted line, just the prefix and the reason.
  EXPECT_EQ(r.error().message, "the driver file does not parse: missing field `schema`\n");

  // Written as a table with its own header so that the missing key belongs to something that has a
  // position in the text.
  auto nested = read_driver_text(
      minimal_hpgl().drop("capabilities").add("[capabilities]").add("tools = 1").add("arcs = false").text());
  ASSERT_FALSE(nested);
  // The 14 carets are the length of the header "[capabilities]": a key missing from a nested table
  // is reported at the table that should hold it.
  EXPECT_TRUE(nested.error().message.ends_with("\n   | ^^^^^^^^^^^^^^\nmissing field `cross_cut`\n"))
      << nested.error().message;

  // The second line ends where a value is due, so parsing fails before any record is read.
  auto syntax = read_driver_text("schema = 1\nid = \n");
  ASSERT_FALSE(syntax);
  // Column 6 is one past the five characters of "id = ", the place where the value was expected.
  // Only the start of the message is compared, which leaves the wording of the parser's own reason
  // open.
  EXPECT_EQ(syntax.error().message.rfind(
                "the driver file does not parse: TOML parse error at line 2, column 6\n"
                "  |\n"
                "2 | id = \n"
                "  |      ^\n",
                0),
            0u)
      << syntax.error().message;
}

TEST(DriverReader, DeeplyNestedArraysAreRefusedNotFollowed) {
  // A depth of 100 shows that the limit lies below that number. The larger depths would use up the
  // call stack of a parser that called itself once per level without a limit.
  for (std::size_t depth : {100u, 10000u, 200000u}) {
    std::string text = "schema = " + std::string(depth, '[') + std::string(depth, ']') + "\n";
    auto r = read_driver_text(text);
    ASSERT_FALSE(r);
    // An array is not a valid schema in any case, so a refusal alone would prove little; the
    // wording shows that the depth was the cause.
    EXPECT_NE(r.error().message.find("nesting deeper than"), std::string::npos);
  }
  // Inline tables open a level through a different syntax than arrays, so the same protection is
  // tried on them with 10000 levels, closed again properly to keep the text well formed.
  std::string tables = "x = " ;
  for (int i = 0; i < 10000; ++i) tables += "{ a = ";
  tables += "1";
  for (int i = 0; i < 10000; ++i) tables += " }";
  EXPECT_FALSE(read_driver_text(tables + "\n"));
  // A dotted key makes a table per part without any bracket, so depth can also grow within a
  // single key, here one of 10001 parts.
  std::string dotted = "x";
  for (int i = 0; i < 10000; ++i) dotted += ".a";
  EXPECT_FALSE(read_driver_text(dotted + " = 1\n"));
  // The same long name as a table header, a third place where a path can build nested tables. For
  // these forms the check is that the call comes back with a refusal, whatever its text.
  EXPECT_FALSE(read_driver_text("[" + dotted + "]\n"));
}

TEST(DriverReader, KeyOrderDoesNotMatter) {
  auto a = read_driver_text(minimal_hpgl().text());
  auto lines = minimal_hpgl().lines;
  // Reversing whole lines is valid because each line of the minimal text is a complete key with
  // its value inline. Under a table header the lines would end up in another table.
  std::reverse(lines.begin(), lines.end());
  std::string reversed;
  // The line breaks are put back here, since the stored lines do not carry them.
  for (const auto& l : lines) reversed += l + "\n";
  auto b = read_driver_text(reversed);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // Compares the whole Driver, so a member whose value depended on the position of its key would
  // be noticed.
  EXPECT_EQ(*a, *b);
}

}  // namespace
}  // namespace zeft::plotter
