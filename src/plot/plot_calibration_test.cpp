// Calibration figure, test figure and applying a calibration, through
// `zeft-invoke` with a private data folder and loopback TCP listeners.
#include "plot/plot_calibration.hpp"

#include <gtest/gtest.h>

#include "plot/send_test_support.hpp"

namespace zeft::plot {
namespace {

using namespace test;

// An untested driver that infers only the four geometry values.
std::string untested_driver(const std::string& id, const std::string& feed_axis = "x",
                            const std::string& transports = "[{ kind = \"tcp_raw\", port = 9100 }]") {
  // The replacement length 15 is the length of `feed_axis = "x"`, so the fixture text has to
  // contain exactly that spelling. If it did not, replace would throw on the failed search
  // position.
  std::string text = fixture_driver(id, "untested", transports);
  auto at = text.find("feed_axis = \"x\"");
  text.replace(at, 15, "feed_axis = \"" + feed_axis + "\"");
  return text +
         "confidence = { \"geometry.plu_per_inch\" = \"inferred\", \"geometry.feed_axis\" = \"inferred\", "
         "\"geometry.flip_across\" = \"inferred\", \"geometry.origin.corner\" = \"inferred\" }\n";
}

// Tests that expect a refusal pass port 9 with no listener of their own, because the answer must
// come from a check made before any connection.
Json tcp_device(std::uint16_t port) { return Json{{"kind", "tcp"}, {"host", "127.0.0.1"}, {"port", port}}; }
// With at_y_in 0 the calibration square lies between 2 and 8 in across the blank.
const Json kBlank = {{"width_in", 18}, {"height_in", 58}, {"at_y_in", 0}};

// Revision 3 is the fixture driver's own, so a record matches the installed driver unless a test
// passes another number.
Json record(const std::string& id, double feed, double across, unsigned revision = 3) {
  return Json{{"schema", 1},          {"driver_id", id},          {"driver_revision", revision},
              {"measured_on", "2024-06-01"}, {"measured_feed_in", feed}, {"measured_across_in", across},
              {"notch_feed_end", false}, {"notch_across_far", false}, {"note", "measured on Bay 2"}};
}

// The figures for 9.9 by 6.0 measured at 1016 units per inch: 10 × 1016 / 9.9 is 1026.3 along, 6 ×
// 1016 / 6.0 is 1016.0 across, and their mean of 1021.1 is shown as 1021.
const std::vector<std::string> kWorkedNotes = {
    "the two edges imply different scales (1026.3 along and 1016.0 across). A cutter has one resolution, so this is "
    "a machine that is not square, a mis-measured edge, or the two axes are not what the driver says they are — the "
    "mean is used and the square should be cut again.",
    "it measured 9.900 in along the roll and 6.000 in across where 10.000 × 6.000 was asked for, so this machine "
    "runs 1021 plotter units per inch and not 1016."};

const std::string kNoSquare =
    "cut the calibration square on this machine first. These measurements decide where its blade goes, so they are "
    "only taken for a square this application actually sent.";

// Each test starts with `cal-x` installed and untested, and goes through the invoked commands, so
// a result has to survive on disk from one command to the next.
class Calibration : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    install(untested_driver("cal-x"));
  }
  // Cuts the calibration figure on a fresh listener; answers the reply and what arrived.
  std::pair<Answer, std::string> calibrate(const std::string& id) {
    Listener listener;
    auto a = invoke("plot_calibrate", Json{{"driverId", id}, {"blank", kBlank}, {"device", tcp_device(listener.port())}});
    // The listener is read only after a successful command; otherwise the second value stays empty
    // and the test looks at the reply alone.
    std::string got = a.exit == 0 ? listener.received() : std::string();
    return {a, got};
  }
  Answer apply(const Json& rec) { return invoke("plot_apply_calibration", Json{{"record", rec}}); }
  fs::path marker(const std::string& id) { return installed() / (id + ".calibration-pending"); }
  // Binary mode here and in `write` keeps line ends as they are, which the CRLF marker case and
  // the exact comparisons need.
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Asks for the driver list afresh at each call, so it shows the effect of files written since.
  // An id that is not listed gives null.
  Json driver_summary(const std::string& id) {
    for (const auto& e : invoke("plot_drivers", Json::object()).value) {
      if (e["id"] == id) return e;
    }
    return nullptr;
  }
};

TEST(CalibrationFigures, OneFigureForEveryFeedAxisAndTheTestFigure) {
  // Both axes must give the same points: the figure is drawn in job coordinates, and turning it to
  // suit the machine happens later.
  for (auto axis : {plotter::FeedAxis::x, plotter::FeedAxis::y}) {
    plotter::Driver d;
    d.id = "d";
    d.revision = 4;
    d.geometry.feed_axis = axis;
    auto job = calibration_job(d, plotter::Blank{18, 58, 0});
    ASSERT_EQ(job.contours.size(), 1u);
    // at_y_in is 0, so the lower edge sits at y 2 and the corner square from (2, 2) to (3, 3) is
    // left out.
    EXPECT_EQ(job.contours[0].points, (std::vector<plotter::JobPoint>{{3, 2}, {12, 2}, {12, 8}, {2, 8}, {2, 3}, {3, 3}}));
    EXPECT_EQ(job.contours[0].id, "calibration-square");
    EXPECT_EQ(job.contours[0].part, "calibration-square");
    EXPECT_EQ(job.contours[0].colour, "#009846");
    EXPECT_TRUE(job.contours[0].closed);
    EXPECT_EQ(job.witness, (plotter::Extents{10, 6}));
    EXPECT_EQ(job.tolerance_in, 0);
    EXPECT_TRUE(job.calibration);
    EXPECT_EQ(job.driver_revision, 4u);
    EXPECT_EQ(job.settings.sort, plotter::PlotSort::database);
    EXPECT_FALSE(job.settings.condition);
  }
  plotter::Driver d;
  // Computed with the same operations as test_square_job, so the points can be compared for exact
  // equality even where 0.6 has no exact binary form.
  const double e = 1.5 + 2;
  const std::vector<plotter::JobPoint> points = {{2.25, e}, {3, e}, {3, e + 0.6}, {2, e + 0.6}, {2, e + 0.25}, {2.25, e + 0.25}};
  auto plain = test_square_job(d, plotter::Blank{9, 4, 1.5}, plotter::MachineJobSettings{});
  EXPECT_EQ(plain.contours[0].points, points);
  EXPECT_EQ(plain.contours[0].id, "test-square");
  EXPECT_EQ(plain.witness, (plotter::Extents{1, 0.6}));
  EXPECT_FALSE(plain.calibration);
  EXPECT_FALSE(plain.settings.condition);
  EXPECT_EQ(plain.settings.overcut_in, 0);
  EXPECT_FALSE(plain.settings.arcs);
  // Condition 3, overcut 0.02 and arcs on must reach the job's settings, while the points stay the
  // same as for the plain job.
  auto machine = test_square_job(d, plotter::Blank{9, 4, 1.5}, plotter::MachineJobSettings{3, 0.02, true});
  EXPECT_EQ(machine.contours[0].points, points);
  EXPECT_EQ(machine.settings.condition, 3u);
  EXPECT_EQ(machine.settings.overcut_in, 0.02);
  EXPECT_EQ(machine.settings.arcs, true);
}

TEST_F(Calibration, CutMeasureApplyThenTheMachineCuts) {
  Json job = zigzag_job("cal-x", 10);
  // An untested driver may not cut an ordinary job yet; the same job is sent successfully further
  // down, once the measurements are stored.
  auto refused = invoke("plot_send", Json{{"job", job}, {"device", tcp_device(9)}});
  EXPECT_EQ(refused.value["code"], "ZEFT_PLOT_CALIBRATION_ONLY") << refused.value.dump();

  auto [cut, arrived] = calibrate("cal-x");
  ASSERT_EQ(cut.exit, 0) << cut.value.dump() << cut.err;
  const std::string sha = cut.value["sha256"];
  EXPECT_EQ(cut.value["calibration"], true);
  // Hashes the bytes that reached the listener, so the reported hash is tied to the real stream
  // and not just to the reply.
  EXPECT_EQ(plotter::sha256_hex(arrived), sha);
  EXPECT_EQ(read(marker("cal-x")), "cal-x\n3\n" + sha + "\n");

  auto applied = apply(record("cal-x", 9.9, 6.0));
  ASSERT_EQ(applied.exit, 0) << applied.value.dump();
  EXPECT_EQ(applied.value, Json(kWorkedNotes));
  const std::string stored = read(installed() / "cal-x.calibration.toml");
  // The stored file must be the record itself as TOML, not a rewritten driver. The expected text
  // is therefore built from the same record.
  auto rec = plotter::json::read_calibration_record(record("cal-x", 9.9, 6.0));
  ASSERT_TRUE(rec);
  EXPECT_EQ(stored, plotter::write_calibration_toml(*rec));
  // Holds only while the header is exactly 422 bytes long, so a change to its wording needs this
  // number changed too.
  EXPECT_EQ(stored.substr(0, 422), plotter::calibration_file_header());
  EXPECT_FALSE(fs::exists(marker("cal-x")));
  EXPECT_FALSE(fs::exists(installed() / "cal-x.calibration.toml.tmp"));
  EXPECT_EQ(plot_log("calibrated by this shop —"),
            (std::vector<std::string>{"[INFO] plot: cal-x calibrated by this shop — Calibrated now 1021"}));

  // The stored record alone has to lift the gate; nothing is reinstalled between applying and this
  // listing.
  Json summary = driver_summary("cal-x");
  EXPECT_EQ(summary["status"], "calibrated");
  EXPECT_EQ(summary["send_gate"], Json({{"kind", "allowed"}}));
  Listener listener;
  auto sent = invoke("plot_send", Json{{"job", job}, {"device", tcp_device(listener.port())}, {"expectSha256", preview_sha(job)}});
  ASSERT_EQ(sent.exit, 0) << sent.value.dump();
  EXPECT_EQ(plotter::sha256_hex(listener.received()), sent.value["sha256"]);

  // The figure is measured against the described values: cutting it again
  // sends the same stream, and the same measurements give the same result.
  auto bounds = invoke("plot_preview", Json{{"job", job}}).value["stats"]["bounds_plu"];
  auto [again, arrived_again] = calibrate("cal-x");
  ASSERT_EQ(again.exit, 0) << again.value.dump();
  EXPECT_EQ(again.value["sha256"], sha);
  // Measurements must not build on each other. Laid over the calibrated 1021, the same 9.9 by 6.0
  // would give 1031.3 and 1021.0, a mean of about 1026 instead of 1021 again.
  auto reapplied = apply(record("cal-x", 9.9, 6.0));
  ASSERT_EQ(reapplied.exit, 0) << reapplied.value.dump();
  EXPECT_EQ(reapplied.value, Json(kWorkedNotes));
  EXPECT_EQ(invoke("plot_preview", Json{{"job", job}}).value["stats"]["bounds_plu"], bounds);
}

TEST_F(Calibration, AYFeedDriverCutsTenAlongTheRoll) {
  install(untested_driver("cal-y", "y"));
  auto [cut, arrived] = calibrate("cal-y");
  ASSERT_EQ(cut.exit, 0) << cut.value.dump();
  // The bounds are ordered low x, low y, high x, high y. With y as the feed axis, the 10 in side
  // has to appear in y as 10160 units and the 6 in side in x as 6096.
  const auto b = cut.value["stats"]["bounds_plu"];
  EXPECT_EQ(b[2].get<std::int64_t>() - b[0].get<std::int64_t>(), 6 * 1016) << b.dump();
  EXPECT_EQ(b[3].get<std::int64_t>() - b[1].get<std::int64_t>(), 10 * 1016) << b.dump();
}

TEST_F(Calibration, TheMarkerDecidesWhetherMeasurementsAreTaken) {
  // An empty `code` means the measurements are accepted.
  struct Case {
    const char* what;
    std::string marker;  // empty: no marker file
    Json rec;
    std::string code;
  };
  // Only the first two marker lines count: any hash passes, and so does a marker without one in
  // the checks further down. "nowhere" fails at the driver lookup, before its marker is read, and
  // the last record passes the marker check but was measured against revision 2.
  const std::vector<Case> cases = {
      {"CRLF lines match", "cal-x\r\n3\r\nabc\r\n", record("cal-x", 10, 6), ""},
      {"leading zero", "cal-x\n03\nabc\n", record("cal-x", 10, 6), "ZEFT_PLOT_NO_SQUARE_CUT"},
      {"another stream", "cal-x\n3\n" + std::string(64, 'f') + "\n", record("cal-x", 10, 6), ""},
      {"no marker", "", record("cal-x", 10, 6), "ZEFT_PLOT_NO_SQUARE_CUT"},
      {"another driver's marker", "cal-y\n3\n", record("cal-x", 10, 6), "ZEFT_PLOT_NO_SQUARE_CUT"},
      {"not installed", "", record("nowhere", 10, 6), "ZEFT_PLOT_NO_DRIVER"},
      {"record of another revision", "cal-x\n3\n", record("cal-x", 10, 6, 2), "ZEFT_PLOT_CALIBRATION_REFUSED"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Clears what the previous case left, since a refused record keeps its marker. The error code
    // covers the cases where there is none.
    fs::remove(marker("cal-x"), ec);
    if (!c.marker.empty()) write(marker("cal-x"), c.marker);
    auto a = apply(c.rec);
    if (c.code.empty()) {
      EXPECT_EQ(a.exit, 0) << c.what << ": " << a.value.dump();
      // One cut square is good for one stored record, so success has to use up the marker.
      EXPECT_FALSE(fs::exists(marker("cal-x"))) << c.what;
      // A second apply finds no marker.
      EXPECT_EQ(apply(c.rec).value["code"], "ZEFT_PLOT_NO_SQUARE_CUT") << c.what;
    } else {
      EXPECT_EQ(a.exit, 1) << c.what;
      EXPECT_EQ(a.value["code"], c.code) << c.what << ": " << a.value.dump();
    }
  }
  fs::remove(marker("cal-x"));  // the refused record left it in place
  // Checks the whole reply, including the subject, which names the driver whose square is missing.
  auto none = apply(record("cal-x", 10, 6));
  EXPECT_EQ(none.value.dump(),
            R"({"code":"ZEFT_PLOT_NO_SQUARE_CUT","message":")" + kNoSquare + R"(","subject":"cal-x"})");
  // The marker agrees with the installed revision 3, so the refusal can only be about the record's
  // own revision 2.
  write(marker("cal-x"), "cal-x\n3\n");
  auto other = apply(record("cal-x", 10, 6, 2));
  EXPECT_EQ(other.value.dump(),
            R"({"code":"ZEFT_PLOT_CALIBRATION_REFUSED","message":"this calibration was measured against revision 2 of `cal-x` and the installed driver is revision 3. The description of the machine has changed since the square was cut, so cut it again.","subject":"cal-x"})");
  // Stopped while the arguments are read, so the answer is a plain string and not an error object
  // with a code.
  auto missing = invoke("plot_apply_calibration", Json{{"record", {{"schema", 1}, {"driver_id", "cal-x"}}}});
  EXPECT_EQ(missing.value, Json("invalid args `record` for command `plot_apply_calibration`: missing field `driver_revision`"));
}

TEST_F(Calibration, RefusedRecordsChangeNothing) {
  // Written once for all cases: every refusal must leave it as it was, so the next case can rely
  // on it.
  write(marker("cal-x"), "cal-x\n3\nabc\n");
  Json other_schema = record("cal-x", 10, 6);
  other_schema["schema"] = 2;
  const std::string impossible = "plotter units per inch, which cannot be right — measure both edges again.";
  struct Case {
    const char* what;
    Json rec;
    std::string starts;    // the message begins with this
    std::string contains;  // and holds this
  };
  // The first two are refused while the measurements are applied, the third already at the schema
  // check. All three come before the save.
  const std::vector<Case> cases = {
      {"scale at the top of its range", record("cal-x", 1e300, 1e300), "the square did not settle this machine: ",
       impossible},
      {"scale of zero", record("cal-x", 1e-300, 6.0), "the square did not settle this machine: ", impossible},
      // The catalogue would refuse this file at every later load.
      {"record of another schema", other_schema, "calibration schema 2 is not one this build knows", ""},
  };
  for (const auto& c : cases) {
    auto a = apply(c.rec);
    EXPECT_EQ(a.exit, 1) << c.what;
    EXPECT_EQ(a.value["code"], "ZEFT_PLOT_CALIBRATION_REFUSED") << c.what << ": " << a.value.dump();
    EXPECT_EQ(a.value["subject"], "cal-x") << c.what;
    const std::string message = a.value["message"];
    EXPECT_EQ(message.rfind(c.starts, 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.contains), std::string::npos) << c.what << ": " << message;
    // The unchanged marker lets the shop measure again without cutting a new square; the absent
    // file and log line show that nothing was stored.
    EXPECT_EQ(read(marker("cal-x")), "cal-x\n3\nabc\n") << c.what;
    EXPECT_FALSE(fs::exists(installed() / "cal-x.calibration.toml")) << c.what;
    EXPECT_EQ(plot_log("calibrated by this shop"), std::vector<std::string>{}) << c.what;
  }
  // After all the refusals the driver must still be listed as it was at the start.
  EXPECT_EQ(driver_summary("cal-x")["status"], "untested");
}

TEST_F(Calibration, UndeclaredConnectionOrUnusableIdLeavesNothing) {
  // This driver declares only USB printing, so a TCP device is refused.
  install(untested_driver("cal-usb", "x", "[{ kind = \"usb_print\" }]"));
  auto a = invoke("plot_calibrate", Json{{"driverId", "cal-usb"}, {"blank", kBlank}, {"device", tcp_device(9)}});
  EXPECT_EQ(a.value["code"], "ZEFT_PLOT_TRANSPORT_UNDECLARED") << a.value.dump();
  // The marker is written after a successful send, so a refused one must not leave proof of a
  // square.
  EXPECT_FALSE(fs::exists(marker("cal-usb")));

  // A file that declares an id naming a place outside the folder.
  write(installed() / "x.toml", untested_driver("../x"));
  // Both commands share one lookup, so the same text is expected from cutting and from applying.
  const std::string refusal = R"({"code":"ZEFT_PLOT_DRIVER_INVALID","message":"`../x` is not a usable driver id","subject":null})";
  EXPECT_EQ(invoke("plot_calibrate", Json{{"driverId", "../x"}, {"blank", kBlank}, {"device", tcp_device(9)}}).value.dump(),
            refusal);
  EXPECT_EQ(apply(record("../x", 10, 6)).value.dump(), refusal);
  // A name built from `../x` would land one level up, for instance as `x.calibration-pending`, so
  // the parent folder is listed. Nothing but the two usual folders may be there.
  std::vector<std::string> above;
  for (const auto& e : fs::directory_iterator(installed().parent_path())) above.push_back(e.path().filename().string());
  std::sort(above.begin(), above.end());
  EXPECT_EQ(above, (std::vector<std::string>{"drivers", "logs"}));
}

TEST_F(Calibration, FilesThatCannotBeWrittenAreReportedAndLeaveNoTemporaryFile) {
  // A marker that cannot be written: its name is taken by a folder with something in it.
  fs::create_directories(marker("cal-x") / "taken");
  // The square still counts as cut: the command succeeds, and the marker problem shows up in the
  // log alone.
  auto [cut, arrived] = calibrate("cal-x");
  ASSERT_EQ(cut.exit, 0) << cut.value.dump();
  auto warned = plot_log("the calibration marker was not written");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].rfind("[WARN] plot: the calibration marker was not written — the calibration marker: ", 0), 0u)
      << warned[0];
  // The failed replacement has to clean up its own temporary file.
  EXPECT_FALSE(fs::exists(installed() / "cal-x.calibration-pending.tmp"));

  // A record that cannot be saved: the marker stays for another try.
  fs::remove_all(marker("cal-x"));
  // Written by hand, because the cut above could not leave a marker.
  write(marker("cal-x"), "cal-x\n3\n");
  // A folder with something in it cannot be replaced by a file, so the save fails after the
  // measurements have been accepted.
  fs::create_directories(installed() / "cal-x.calibration.toml" / "taken");
  auto a = apply(record("cal-x", 10, 6));
  EXPECT_EQ(a.value["code"], "ZEFT_PLOT_UNKNOWN") << a.value.dump();
  EXPECT_EQ(a.value["subject"], nullptr);
  EXPECT_EQ(a.value["message"].get<std::string>().rfind("the calibration could not be saved: ", 0), 0u);
  // The marker is removed only after a successful save, so the same measurements can be applied
  // again once the folder is out of the way.
  EXPECT_TRUE(fs::exists(marker("cal-x")));
  EXPECT_FALSE(fs::exists(installed() / "cal-x.calibration.toml.tmp"));
}

TEST_F(Calibration, TestSquareGoesThroughTheGate) {
  // The test figure needs little room: x 2 to 3 and y 2 to 2.6 on this 9 by 4 blank.
  Json blank = {{"width_in", 9}, {"height_in", 4}, {"at_y_in", 0}};
  // The test figure is an ordinary job to the gate, so an untested driver is refused here although
  // it may cut the calibration square. Leaving `machine` out is allowed.
  auto gated = invoke("plot_test_square", Json{{"driverId", "cal-x"}, {"blank", blank}, {"device", tcp_device(9)}});
  EXPECT_EQ(gated.value["code"], "ZEFT_PLOT_CALIBRATION_ONLY") << gated.value.dump();
  // A null `machine` is no machine: the arguments pass and the gate answers.
  auto null_machine = invoke("plot_test_square", Json{{"driverId", "cal-x"},
                                                     {"blank", blank},
                                                     {"device", tcp_device(9)},
                                                     {"machine", nullptr}});
  EXPECT_EQ(null_machine.value["code"], "ZEFT_PLOT_CALIBRATION_ONLY") << null_machine.value.dump();
  // A verified driver passes the gate with no calibration stored.
  install(fixture_driver("ready", "verified", "[{ kind = \"tcp_raw\" }]"));
  Listener listener;
  // A null condition and an absent `arcs` are accepted as a machine without those settings.
  auto cut = invoke("plot_test_square", Json{{"driverId", "ready"},
                                              {"blank", blank},
                                              {"device", tcp_device(listener.port())},
                                              {"machine", {{"condition", nullptr}, {"overcut_in", 0}}}});
  ASSERT_EQ(cut.exit, 0) << cut.value.dump();
  EXPECT_EQ(cut.value["calibration"], false);
  EXPECT_EQ(plotter::sha256_hex(listener.received()), cut.value["sha256"]);
  // Cutting the test figure must not leave a marker, or measurements could be applied without a
  // calibration square having been sent.
  EXPECT_FALSE(fs::exists(marker("ready")));
}

}  // namespace
}  // namespace zeft::plot
