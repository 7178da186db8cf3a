/*
 * Checks the JSON readers and writers of the plot records against literal texts and exact
 * messages. Small helpers build a valid job text that cases extend or spoil, and tables of text
 * and expected refusal run through the readers in loops. Accepted input is tried as objects,
 * arrays and values built in code; replies are compared as whole dumps, which also fixes their key
 * order. The last test measures processor time on objects of 100,000 keys. Results are asserted
 * before use in most places, because reading the value of a failed result is undefined.
 */
#include "plot_json/job_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

namespace zeft::plotter::json {
namespace {

// Holds just the seven required settings. The closing brace must remain the last character, since
// settings_with cuts off exactly one.
const std::string kSettings =
    R"({"copies": 2, "multi_cut": 1, "sort": "nearest", "start_point": "current", "mirror": false,
        "axis_swap": false, "cut_by_colour": false})";

// Builds a job with the six required fields and one contour of three points without `part`.
// `extra` lands right after the witness, so when it is not empty it has to begin with a comma.
std::string job_text(const std::string& settings = kSettings, const std::string& extra = "") {
  return R"({"driver_id": "d", "driver_revision": 3, "settings": )" + settings +
         R"(, "blank": {"width_in": 10, "height_in": 24, "at_y_in": 0},
            "contours": [{"id": "a", "colour": "#009846", "closed": true,
                          "points": [[1, 1], [2, 1], [2, 2]]}],
            "witness": {"width_in": 1, "height_in": 1})" + extra + "}";
}

// Drops the closing brace, appends `more` and closes again. Nothing checks for repeats, so
// `"copies": 3` yields a text with copies given twice, which the duplicate case relies on.
std::string settings_with(const std::string& more) {
  return kSettings.substr(0, kSettings.size() - 1) + ", " + more + "}";
}

// Reads three accepted forms: required keys only, optional keys set to null, and nested arrays.
TEST(PlotJobJson, ReadsWithDefaults) {
  auto job = plot_job_from_text(job_text());
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->driver_id, "d");
  EXPECT_EQ(job->driver_revision, 3u);
  // Exact comparison of doubles is sound here: the default comes from the same literal 0.001 and
  // nothing is computed on the way.
  EXPECT_EQ(job->tolerance_in, 0.001);
  EXPECT_FALSE(job->calibration);
  EXPECT_EQ(job->settings.copies, 2u);
  EXPECT_EQ(job->settings.sort, PlotSort::nearest);
  EXPECT_FALSE(job->settings.weed_border);
  EXPECT_TRUE(job->settings.tool_map.empty());
  EXPECT_EQ(job->settings.move_offset_in, (std::array<double, 2>{0, 0}));
  EXPECT_FALSE(job->settings.arcs);
  EXPECT_EQ(job->settings.overcut_in, 0.0);
  ASSERT_EQ(job->contours.size(), 1u);
  EXPECT_EQ(job->contours[0].part, "");
  EXPECT_EQ(job->contours[0].points.size(), 3u);

  // Names the five settings that accept null. The job must read as if they had been left out.
  auto nulls = plot_job_from_text(job_text(settings_with(
      R"("weed_border": null, "advance_in": null, "condition": null, "arcs": null, "segment_in": null)")));
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_FALSE(nulls->settings.condition);

  // Six elements suffice for the job and seven for its settings, as the optional fields at the end
  // may be dropped. The contour still carries an empty `part`, because its colour, closed and
  // points come after it.
  auto positional = plot_job_from_text(
      R"(["d", 3, [1, 0, "database", "top", false, false, false], [10, 24, 0],
          [["a", "", "#009846", false, [[0, 0], [1, 0]]]], [1, 0]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->settings.start_point, PlotStartPoint::top);
  EXPECT_EQ(positional->tolerance_in, 0.001);
}

// Each case has a whole job text and the complete message it must produce, so a reordered field
// table or a reworded error fails here. The texts go through plot_job_from_text, which also shows
// that the direct reader lets none of them pass.
TEST(PlotJobJson, Refusals) {
  // The range case 4294967296 is 2 to the power 32, one more than a u32 holds. Length messages
  // name the full field count: three elements are refused against 8, although six would do. Arrays
  // and objects may be mixed, as in `"witness": [0, 0]` within an object.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {job_text(settings_with(R"("smoothing": 1)")),
       "unknown field `smoothing`, expected one of `copies`, `multi_cut`, `sort`, `start_point`, "
       "`mirror`, `axis_swap`, `cut_by_colour`, `weed_border`, `tool_map`, `move_offset_in`, "
       "`advance_in`, `cross_cut`, `condition`, `overcut_in`, `stop_at_end`, `arcs`, `segment_in`"},
      {job_text(settings_with(R"("move_offset_in": null)")),
       "invalid type: null, expected an array of length 2"},
      {job_text(settings_with(R"("move_offset_in": [1])")),
       "invalid length 1, expected an array of length 2"},
      {job_text(settings_with(R"("overcut_in": null)")), "invalid type: null, expected f64"},
      {job_text(settings_with(R"("copies": 3)")), "duplicate field `copies`"},
      {job_text(R"({"copies": -1, "multi_cut": 1, "sort": "nearest", "start_point": "current", "mirror": false, "axis_swap": false, "cut_by_colour": false})"),
       "invalid value: integer `-1`, expected u32"},
      {job_text(R"({"copies": 1.5, "multi_cut": 1, "sort": "nearest", "start_point": "current", "mirror": false, "axis_swap": false, "cut_by_colour": false})"),
       "invalid type: floating point `1.5`, expected u32"},
      {job_text(R"({"copies": 4294967296, "multi_cut": 1, "sort": "nearest", "start_point": "current", "mirror": false, "axis_swap": false, "cut_by_colour": false})"),
       "invalid value: integer `4294967296`, expected u32"},
      {job_text(R"({"copies": 1, "multi_cut": 1, "sort": "Nearest", "start_point": "current", "mirror": false, "axis_swap": false, "cut_by_colour": false})"),
       "unknown variant `Nearest`, expected one of `nearest`, `database`, `horizontal`, "
       "`vertical`, `serpentine`"},
      {job_text(R"({"copies": 1, "multi_cut": 1, "sort": "nearest", "start_point": "current", "mirror": false, "axis_swap": false})"),
       "missing field `cut_by_colour`"},
      {job_text(kSettings, R"(, "tolerance_in": null)"), "invalid type: null, expected f64"},
      {job_text(kSettings, R"(, "calibration": "yes")"),
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"driver_id": "d", "driver_revision": 3, "settings": )" + kSettings +
           R"(, "blank": {"width_in": 10, "height_in": 24}, "contours": [], "witness": [0, 0]})",
       "missing field `at_y_in`"},
      {R"({"driver_id": "d", "driver_revision": 3, "settings": )" + kSettings +
           R"(, "blank": [1, 2, 3], "contours": [{"id": "a", "colour": "c", "closed": true, "points": [[1, 2, 3]]}], "witness": [0, 0]})",
       "invalid length 3, expected an array of length 2"},
      {R"(["d", 3, [1, 0, "database", "top", false, false, false]])",
       "invalid length 3, expected struct PlotJob with 8 elements"},
      {R"("job")", "invalid type: string \"job\", expected struct PlotJob"},
      // Keys are judged in the order written: the unknown key comes first here.
      {R"({"zeal": 1, "driver_id": 5})",
       "unknown field `zeal`, expected one of `driver_id`, `driver_revision`, `settings`, "
       "`blank`, `contours`, `witness`, `tolerance_in`, `calibration`"},
      {R"({"driver_id": 5, "aardvark": 1})", "invalid type: integer `5`, expected a string"},
      {R"({"driver_id": "d",)", "the text is not well-formed JSON"},
  };
  for (const auto& [text, message] : cases) {
    auto r = plot_job_from_text(text);
    // Stops at the first text that is accepted, because r.error() below may be read only on a
    // refusal.
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

// One representative case per refusal rule, spread over the records that are
// not the job itself, in object and positional form.
TEST(PlotRecordsJson, RefusalRulesOverEveryRecord) {
  using Reader = std::function<std::optional<std::string>(const Json&)>;
  // Wraps a reader of any record type into one signature that returns the refusal, or nothing on
  // success. This lets readers with different result types share one table.
  auto as = [](auto read) -> Reader {
    return [read](const Json& v) -> std::optional<std::string> {
      auto r = read(v);
      if (r) return std::nullopt;
      return r.error();
    };
  };
  const Reader device = as(read_plot_device);
  const Reader machine = as(read_machine_job_settings);
  const Reader extents = as(read_extents);
  const Reader tool = as(read_tool_assign);
  const Reader contour = as(read_contour);
  const Reader blank = as(read_blank);
  // `rule` only labels failure output; the check itself rests on `read`, `text` and `message`.
  struct Case {
    const char* rule;
    Reader read;
    std::string text;
    std::string message;
  };
  // Grouped by rule. In the device cases the fields expected depend on the tag: `label` is known
  // to a queue but refused for tcp, and `["queue"]` counts as length 0 because the tag is taken
  // off first.
  const std::vector<Case> cases = {
      {"unknown", extents, R"({"width_in": 1, "depth_in": 2})",
       "unknown field `depth_in`, expected `width_in` or `height_in`"},
      {"unknown", tool, R"({"colour": "c", "pen": 2})", "unknown field `pen`, expected `colour` or `tool`"},
      {"unknown", device, R"({"kind": "tcp", "host": "h", "port": 1, "label": "x"})",
       "unknown field `label`, expected `host` or `port`"},
      {"unknown", device, R"({"queue": "q", "speed": 1, "kind": "queue"})",
       "unknown field `speed`, expected one of `queue`, `label`, `detail`, `baud`"},
      {"unknown", machine, R"({"force": 3})",
       "unknown field `force`, expected one of `condition`, `overcut_in`, `arcs`"},
      {"missing", blank, R"({"width_in": 1, "height_in": 2})", "missing field `at_y_in`"},
      {"missing", device, R"({"queue": "q"})", "missing field `kind`"},
      {"missing", device, R"({"kind": "tcp", "host": "h"})", "missing field `port`"},
      {"missing", contour, R"({"id": "a", "colour": "c", "closed": true})", "missing field `points`"},
      {"duplicate", device, R"({"kind": "tcp", "host": "h", "host": "i", "port": 1})", "duplicate field `host`"},
      {"type", device, R"("tcp")", "invalid type: string \"tcp\", expected internally tagged enum PlotDevice"},
      {"type", device, R"({"kind": 1, "queue": "q"})", "invalid type: integer `1`, expected variant identifier"},
      {"type", blank, R"(true)", "invalid type: boolean `true`, expected struct Blank"},
      {"type", contour, R"({"id": "a", "colour": "c", "closed": true, "points": {}})",
       "invalid type: map, expected a sequence"},
      {"type", contour, R"({"id": "a", "colour": "c", "closed": true, "points": [3]})",
       "invalid type: integer `3`, expected an array of length 2"},
      {"type", tool, R"({"colour": "c", "tool": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {"type", machine, R"({"arcs": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"length", contour, R"({"id": "a", "colour": "c", "closed": true, "points": [[1, 2, 3]]})",
       "invalid length 3, expected an array of length 2"},
      {"length", extents, R"([1])", "invalid length 1, expected struct Extents with 2 elements"},
      {"length", tool, R"([])", "invalid length 0, expected struct ToolAssign with 2 elements"},
      {"length", blank, R"([1, 2])", "invalid length 2, expected struct Blank with 3 elements"},
      {"length", contour, R"(["a", ""])", "invalid length 2, expected struct Contour with 5 elements"},
      {"length", device, R"(["queue"])", "invalid length 0, expected struct variant PlotDevice::Queue with 4 elements"},
      {"length", device, R"(["tcp", "h"])", "invalid length 1, expected struct variant PlotDevice::Tcp with 2 elements"},
      {"null", machine, R"({"overcut_in": null})", "invalid type: null, expected f64"},
      {"null", device, R"({"kind": "queue", "queue": "q", "label": null})", "invalid type: null, expected a string"},
      {"null", contour, R"({"id": "a", "part": null, "colour": "c", "closed": true, "points": []})",
       "invalid type: null, expected a string"},
      {"range", device, R"({"kind": "tcp", "host": "h", "port": 70000})",
       "invalid value: integer `70000`, expected u16"},
      {"range", device, R"({"kind": "queue", "queue": "com:/dev/ttyS0", "baud": -9600})",
       "invalid value: integer `-9600`, expected u32"},
      {"range", machine, R"({"condition": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"variant", device, R"({"kind": "serial", "queue": "q"})", "unknown variant `serial`, expected `queue` or `tcp`"},
      {"variant", device, R"({"kind": "Queue", "queue": "q"})", "unknown variant `Queue`, expected `queue` or `tcp`"},
  };
  for (const auto& c : cases) {
    // Calls the strict parser itself, so the direct readers take no part in these cases.
    auto value = parse_strict(c.text);
    // A refusal may come from either stage. The repeated `host` fails while parsing and never
    // reaches the record reader, so the parser's error is used in its place.
    std::optional<std::string> refusal = value ? c.read(*value) : std::optional<std::string>(value.error());
    // Without a refusal there is nothing to compare: the dereference below needs a value.
    ASSERT_TRUE(refusal) << c.rule << ": " << c.text;
    EXPECT_EQ(*refusal, c.message) << c.rule << ": " << c.text;
  }
}

// Covers accepted devices and machine settings. The results of parse_strict are dereferenced
// unchecked here, so the literals must stay well-formed JSON.
TEST(PlotRecordsJson, DevicesAndMachineSettingsRead) {
  // The tag may stand anywhere; a serial destination needs only kind, queue and baud.
  auto serial = read_plot_device(*parse_strict(R"({"queue": "com:/dev/ttyUSB0", "baud": 38400, "kind": "queue"})"));
  ASSERT_TRUE(serial) << serial.error();
  const auto& q = std::get<QueueDestination>(*serial);
  EXPECT_EQ(q.queue, "com:/dev/ttyUSB0");
  EXPECT_EQ(q.label, "");
  EXPECT_FALSE(q.detail);
  // baud is optional, and an empty optional is unequal to any number, so this also proves that a
  // value was stored.
  EXPECT_EQ(q.baud, 38400u);
  // The tag stood last in the input but is written first, and the detail that was not given
  // appears as null.
  EXPECT_EQ(to_json(*serial).dump(),
            R"({"kind":"queue","queue":"com:/dev/ttyUSB0","label":"","detail":null,"baud":38400})");

  // The tag takes the first place and the values follow in the order of the TCP table: host, then
  // port.
  auto tcp = read_plot_device(*parse_strict(R"(["tcp", "10.0.0.5", 9100])"));
  ASSERT_TRUE(tcp) << tcp.error();
  EXPECT_EQ(std::get<TcpDestination>(*tcp), (TcpDestination{"10.0.0.5", 9100}));
  // Null is fine in the places of detail and baud. The label before them needs a string.
  auto queue = read_plot_device(*parse_strict(R"(["queue", "Q", "Cutter", null, null])"));
  ASSERT_TRUE(queue) << queue.error();
  EXPECT_EQ(std::get<QueueDestination>(*queue).label, "Cutter");

  // Whole numbers built in code are signed values; they read like parsed ones.
  auto built = read_plot_device(Json{{"kind", "tcp"}, {"host", "h"}, {"port", 9100}});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(std::get<TcpDestination>(*built).port, 9100);
  // A value built in code meets the same range check and message as one parsed from text.
  auto too_big = read_plot_device(Json{{"kind", "tcp"}, {"host", "h"}, {"port", 70000}});
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "invalid value: integer `70000`, expected u16");

  // All three settings are optional, so an empty object must equal a default-built record.
  auto empty = read_machine_job_settings(*parse_strict("{}"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, MachineJobSettings{});
  // Null for arcs counts as not set, while the two fields beside it keep the values given.
  auto full = read_machine_job_settings(*parse_strict(R"({"condition": 3, "overcut_in": 0.02, "arcs": null})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->condition, 3u);
  EXPECT_EQ(full->overcut_in, 0.02);
  EXPECT_FALSE(full->arcs);
  // Null fills the place of condition so that 0.5 lands on overcut_in. Without it, 0.5 would be
  // read as condition.
  auto positional = read_machine_job_settings(*parse_strict("[null, 0.5]"));
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->overcut_in, 0.5);
}

// Sends one record through JSON, then the result through TOML, and expects equality after each
// step. The two fields left unassigned, schema and notch_feed_end, travel with their initial
// values.
TEST(CalibrationJson, RoundTripsThroughJsonAndToml) {
  CalibrationRecord r;
  r.driver_id = "tc-60";
  r.driver_revision = 4;
  r.measured_on = "2024-06-01";
  // 9.9 has no exact binary form, so equality after the trip holds only if both writers print
  // enough digits to recover the same double.
  r.measured_feed_in = 9.9;
  r.measured_across_in = 6.0;
  r.notch_across_far = true;
  // The inner quotes make both writers escape the text and both readers undo it.
  r.note = "measured on \"Bay 2\"";
  auto from_json = calibration_record_from_text(to_json(r).dump());
  ASSERT_TRUE(from_json) << from_json.error();
  EXPECT_EQ(*from_json, r);
  auto from_toml = read_calibration_toml(write_calibration_toml(*from_json));
  ASSERT_TRUE(from_toml) << from_toml.error();
  EXPECT_EQ(*from_toml, r);
  EXPECT_EQ(to_json(*from_toml).dump(), to_json(r).dump());

  // All required fields are present, so the extra key is the only reason to refuse.
  auto tenth = calibration_record_from_text(
      R"({"schema": 1, "driver_id": "d", "driver_revision": 1, "measured_feed_in": 10,
          "measured_across_in": 6, "notch_feed_end": false, "notch_across_far": false, "extra": 1})");
  ASSERT_FALSE(tenth);
  // rfind with start 0 can match only at the beginning, so a result of 0 means the message starts
  // with this text.
  EXPECT_EQ(tenth.error().rfind("unknown field `extra`, expected one of `schema`, ", 0), 0u);
  // Most required fields are missing too, but the repeated key is what gets reported.
  auto twice = calibration_record_from_text(R"({"schema": 1, "schema": 1})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "duplicate field `schema`");
}

// Runs the calibration reader over minimal, full and refused texts.
TEST(CalibrationJson, RecordArgumentTable) {
  // Has no braces, so that each case can append keys before closing the object. It holds the seven
  // required fields.
  const std::string base =
      R"("schema": 1, "driver_id": "d", "driver_revision": 2, "measured_feed_in": 10, "measured_across_in": 6.5,
         "notch_feed_end": false, "notch_across_far": true)";
  // Leaves out measured_on and note, the two optional fields, which must come back as empty
  // strings.
  auto minimal = calibration_record_from_text("{" + base + "}");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->measured_on, "");
  EXPECT_EQ(minimal->note, "");
  EXPECT_EQ(minimal->measured_feed_in, 10.0);
  EXPECT_TRUE(minimal->notch_across_far);
  auto full = calibration_record_from_text("{" + base + R"(, "measured_on": "2024-06-01", "note": "n"})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->measured_on, "2024-06-01");

  // The last two texts also lack required fields, yet the bad value is named: values are judged as
  // they are met, and missing fields only afterwards.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"{" + base + R"(, "operator": "x"})",
       "unknown field `operator`, expected one of `schema`, `driver_id`, `driver_revision`, `measured_on`, "
       "`measured_feed_in`, `measured_across_in`, `notch_feed_end`, `notch_across_far`, `note`"},
      {R"({"schema": 1, "driver_id": "d", "driver_revision": 2, "measured_feed_in": 10, "notch_feed_end": false,
          "notch_across_far": true})",
       "missing field `measured_across_in`"},
      {"{" + base + R"(, "schema": 1})", "duplicate field `schema`"},
      {"{" + base + R"(, "note": null})", "invalid type: null, expected a string"},
      {R"({"schema": 1, "driver_id": "d", "driver_revision": -2})", "invalid value: integer `-2`, expected u32"},
      {R"({"schema": 1, "driver_id": "d", "driver_revision": 2, "measured_feed_in": "10"})",
       "invalid type: string \"10\", expected f64"},
  };
  for (const auto& [text, message] : refusals) {
    auto r = calibration_record_from_text(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

// Compares the whole dump as one string, so a moved key, a changed null or a swapped warning fails
// the test.
TEST(PreviewJson, KeyOrderGateAndNonFiniteFigures) {
  CompiledJob job;
  job.bytes_len = 89;
  job.sha256 = std::string(64, 'a');
  // NaN must show up as null, while the untouched figures beside it print as 0.0.
  job.stats.feed_in = std::nan("");
  job.order = {{"sq", 0, false}};
  // This warning belongs to the job. The driver's own is passed separately and has to come out
  // ahead of it, though it is set up later here.
  job.warnings = {PlotWarning{PlotWarningCode::LONG_LEAD_IN, "m", std::nullopt}};
  std::vector<PlotWarning> driver_warnings = {
      PlotWarning{PlotWarningCode::SEPARATOR_COLLISION, "s", "d"}};
  EXPECT_EQ(preview_json(job, driver_warnings).dump(),
            R"({"text":null,"bytes_len":89,"sha256":")" + std::string(64, 'a') +
                R"(","stats":{"contours":0,"points":0,"feed_in":null,"across_in":0.0,)"
                R"("blade_travel_in":0.0,"penup_travel_in":0.0,"tool_changes":0,"penup_feed_in":0.0,)"
                R"("max_back_feed_in":0.0,"lead_in_in":0.0,"copy_stride_in":0.0,"bounds_plu":[0,0,0,0]},)"
                R"("order":[{"id":"sq","copy":0,"reversed":false}],)"
                R"("warnings":[{"code":"ZEFT_PLOT_SEPARATOR_COLLISION","message":"s","subject":"d"},)"
                R"({"code":"ZEFT_PLOT_LONG_LEAD_IN","message":"m","subject":null}],)"
                R"("send_gate":{"kind":"allowed"}})");
  // The job above has no gate reason and replies `allowed`; this covers the other branch.
  EXPECT_EQ(send_gate_json(std::string("why")).dump(), R"({"kind":"calibration-only","reason":"why"})");
  // An error made without a subject still writes the key, as null.
  EXPECT_EQ(to_json(plot_error_new(PlotErrorKind::NO_GEOMETRY, "none")).dump(),
            R"({"code":"ZEFT_PLOT_NO_GEOMETRY","message":"none","subject":null})");
}

}  // namespace
}  // namespace zeft::plotter::json

namespace zeft::plotter::json {
namespace {

// An object of 100,000 keys is parsed in linear time: the strict reader
// refuses it by the record rules, or as a whole for a key given twice, at once.
// Processor time of this thread: what the read itself costs, whatever else
// the machine is busy with.
double thread_seconds() {
  // Zeroed first, so both parts have a defined value before the clock fills them in.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Joins whole seconds and nanoseconds: 1 s and 500000000 ns give 1.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Comparing each new key with all earlier ones would take about 5 billion comparisons for 100,000
// keys, so a quadratic reader should overrun the half second allowed.
TEST(StrictJsonSize, HundredThousandKeysAreReadInLinearTime) {
  std::string keys;
  // Every entry starts with a comma, which keeps the loop free of a special case; the users below
  // drop the first one with substr(1).
  for (int i = 0; i < 100000; ++i) keys += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  struct Case {
    std::string text;
    std::string expected;
  };
  // Both texts start with the unknown `k0`, but in the second the repeated `k77` wins, because
  // duplicates are refused for the text as a whole.
  const Case cases[] = {
      {"{" + keys.substr(1) + "}", "unknown field `k0`"},
      {"{" + keys.substr(1) + ",\"k77\":1}", "duplicate field `k77`"},
  };
  for (const Case& c : cases) {
    const double start = thread_seconds();
    // Goes through the full entry point, so the time covers the direct attempt as well as the
    // strict parse and the record rules.
    auto job = plot_job_from_text(c.text);
    const double took = thread_seconds() - start;
    ASSERT_FALSE(job);
    // Only the start is compared, as the message for an unknown field goes on with the list of
    // expected names.
    EXPECT_TRUE(job.error().starts_with(c.expected)) << job.error();
    EXPECT_LT(took, 0.5);
  }
  // Times the parser alone on a text it accepts, without the record rules that refuse it above.
  const std::string text = "{" + keys.substr(1) + "}";
  const double start = thread_seconds();
  auto value = parse_strict(text);
  EXPECT_LT(thread_seconds() - start, 0.5);
  ASSERT_TRUE(value);
  // Size, first key and last value together show that the fast parse loses no entry and begins
  // with the first key written.
  EXPECT_EQ(value->size(), 100000u);
  EXPECT_EQ(value->begin().key(), "k0");
  EXPECT_EQ(value->at("k99999"), 99999);
}

}  // namespace
}  // namespace zeft::plotter::json
