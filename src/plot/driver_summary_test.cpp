/*
 * Pins the texts and JSON that the driver summary code produces, mostly as exact strings, so that
 * a changed key, order or wording shows up. Serial settings are tested on transports built in
 * memory; the datum and summary tests start from driver text run through parse_driver, and the
 * datum test then overwrites the geometry fields it needs. The last test covers the step from a
 * plot error kind to a command error code.
 */
#include "plot/driver_summary.hpp"

#include <gtest/gtest.h>

#include "driver/parse_driver.hpp"
#include "plot/plot_codes.hpp"
#include "plot/plot_test_support.hpp"

namespace zeft::plot {
namespace {

// Only the kind and speeds are set, leaving framing and flow to the defaults in
// serial_line_settings.
plotter::Transport serial(std::vector<std::uint32_t> baud) {
  plotter::Transport t;
  t.kind = plotter::TransportKind::serial;
  t.baud = std::move(baud);
  return t;
}

TEST(SerialLineRule, SettingsAndReasonsInTheirOrder) {
  auto plain = serial_line_settings(serial({9600, 38400}), std::nullopt);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->baud, 9600u);
  EXPECT_EQ(transport::serial_line_text(*plain), "8-N-1");
  auto asked = serial_line_settings(serial({9600, 38400}), 38400);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->baud, 38400u);

  auto t = serial({4800});
  t.data_bits = 7;
  t.parity = "even";
  t.stop_bits = 2;
  t.flow = "rts_cts";
  auto full = serial_line_settings(t, std::nullopt);
  ASSERT_TRUE(full);
  // The flow control shows up as a suffix here, while "8-N-1" above, with no flow control, has
  // none.
  EXPECT_EQ(transport::serial_line_text(*full), "7-E-2 RTS/CTS");

  struct Case {
    plotter::Transport transport;
    std::optional<std::uint32_t> speed;
    std::string reason;
  };
  // Each case gets a fresh, otherwise valid transport, so the changed field alone causes the
  // refusal. The `auto` parameter lets each lambda be passed with its own type.
  auto with = [](auto change) {
    auto t = serial({9600, 38400});
    change(t);
    return t;
  };
  const std::vector<Case> cases = {
      {serial({9600, 38400}), 115200u, "115200 baud is not one of the speeds this driver lists (9600, 38400)"},
      {serial({}), std::nullopt, "the driver lists no speed for its serial port"},
      {with([](auto& t) { t.data_bits = 9; }), std::nullopt, "data_bits = 9 is not a serial setting"},
      {with([](auto& t) { t.parity = "mark"; }), std::nullopt, "parity = \"mark\" is not none, odd or even"},
      {with([](auto& t) { t.stop_bits = 3; }), std::nullopt, "stop_bits = 3 is not 1 or 2"},
      {with([](auto& t) { t.flow = "dtr"; }), std::nullopt, "flow = \"dtr\" is not none, xon_xoff or rts_cts"},
      // The first broken rule is the reason.
      {with([](auto& t) {
         // Both fields are invalid, but data bits are checked before flow, so only the 4 is
         // reported.
         t.data_bits = 4;
         t.flow = "dtr";
       }),
       std::nullopt, "data_bits = 4 is not a serial setting"},
  };
  for (const auto& c : cases) {
    auto r = serial_line_settings(c.transport, c.speed);
    // This must stop the test on failure, because error() may not be called on a result that holds
    // settings.
    ASSERT_FALSE(r) << c.reason;
    EXPECT_EQ(r.error(), c.reason);
  }
}

plotter::Driver loaded(const test::DriverText& text) {
  auto parsed = plotter::parse_driver(text.text());
  // Throwing ends the test with the parser's message, since a helper that returns a value cannot
  // use the ASSERT macros.
  if (!parsed) throw std::runtime_error(parsed.error().message);
  return parsed->driver;
}

TEST(DriverSummary, AcrossDatumByCornerDirectionAndFlip) {
  struct Case {
    std::string corner, across;
    bool flip;
    std::string datum;
  };
  // Each row except the centre one can be traced as (toward-operator != flip), inverted for a left
  // corner, with true giving "top". Row four: false != true is true, right corner, "top". Row
  // five: true != true is false, inverted by the left corner, "top". The centre row returns before
  // any of this.
  const std::vector<Case> cases = {
      {"lower-left", "away", false, "top"},
      {"lower-right", "away", false, "bottom"},
      {"lower-right", "toward-operator", false, "top"},
      {"lower-right", "away", true, "top"},
      {"lower-left", "toward-operator", true, "top"},
      {"centre", "away", false, "centre"},
  };
  for (const auto& c : cases) {
    auto d = loaded(test::hpgl_driver("d"));
    d.geometry.origin.corner = c.corner == "lower-left"    ? plotter::OriginCorner::lower_left
                               : c.corner == "lower-right" ? plotter::OriginCorner::lower_right
                                                           : plotter::OriginCorner::centre;
    d.geometry.origin.across_positive =
        c.across == "away" ? plotter::AcrossPositive::away : plotter::AcrossPositive::toward_operator;
    d.geometry.flip_across = c.flip;
    EXPECT_EQ(across_datum(d), c.datum) << c.corner << " " << c.across << " " << c.flip;
  }
}

TEST(DriverSummary, KeysTransportsAndGate) {
  auto text = test::hpgl_driver("d", 2, "untested");
  // Four transports, one per outcome: a network port, a serial line with valid settings, a serial
  // line with a refused parity, and a file, which is listed as unsupported.
  text.set("transport",
           "[{ kind = \"tcp_raw\", port = 9100 }, { kind = \"serial\", baud = [9600, 38400] }, { kind = \"serial\", "
           "baud = [9600], parity = \"mark\" }, { kind = \"file\", extension = \"plt\" }]");
  auto d = loaded(text);
  Json s = driver_summary(d, DriverSource::shop, {}, std::string("why"));
  // Iteration gives the keys in the order driver_summary added them, so moving one there fails
  // this comparison.
  std::vector<std::string> keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "source", "problem", "vendor", "model", "revision", "status",
                                            "verified_on", "tools", "flip_across", "across_datum", "cross_cut",
                                            "end_of_job_note", "limits", "send_gate", "warnings", "transports", "setup",
                                            "conditions", "demoted"}));
  EXPECT_EQ(s["source"], "shop");
  EXPECT_EQ(s["status"], "untested");
  EXPECT_EQ(s["demoted"], "why");
  // Limits the driver does not set appear as null instead of being left out.
  EXPECT_EQ(s["limits"].dump(),
            R"({"max_across_in":24.0,"max_feed_in":100.0,"guaranteed_across_in":null,"guaranteed_feed_in":null,)"
            R"("page_length_default_in":null,"max_coordinate_plu":null})");
  EXPECT_EQ(s["send_gate"]["kind"], "calibration-only");
  EXPECT_EQ(s["transports"][0].dump(),
            R"({"kind":"tcp_raw","duplex":false,"port":9100,"queue_match":[],"note":"","supported":true})");
  EXPECT_EQ(s["transports"][1].dump(),
            R"({"kind":"serial","duplex":false,"port":null,"queue_match":[],"note":"","supported":true,)"
            R"("baud":[9600,38400],"line":"8-N-1"})");
  // Parity "mark" is refused, so the entry keeps its place in the list without a line text.
  EXPECT_FALSE(s["transports"][2].contains("line"));
  EXPECT_EQ(s["transports"][3]["supported"], false);

  Json failed = failed_driver_summary("broken", "broken.toml", DriverSource::bundled,
                                      command_error("ZEFT_PLOT_DRIVER_INVALID", "bad"));
  EXPECT_EQ(failed.dump(),
            R"({"id":"broken","label":"broken.toml","source":"bundled","problem":{"code":"ZEFT_PLOT_DRIVER_INVALID",)"
            R"("message":"bad","subject":null},"vendor":"","model":"","revision":0,"status":null,"verified_on":"",)"
            R"("tools":0,"flip_across":false,"across_datum":null,"cross_cut":false,"end_of_job_note":"","limits":null,)"
            R"("send_gate":null,"warnings":[],"transports":[],"setup":[],"conditions":[],"demoted":null})");
}

TEST(PlotCodes, KindBecomesCodeWithMessageAndSubjectUnchanged) {
  // The kind's name gets the prefix ZEFT_PLOT_; an error made without a subject serialises it as
  // null.
  auto e = plot_error_code(plotter::plot_error_with_subject(plotter::PlotErrorKind::UNSUPPORTED_ORIGIN, "m", "s"));
  EXPECT_EQ(to_json(e).dump(), R"({"code":"ZEFT_PLOT_UNSUPPORTED_ORIGIN","message":"m","subject":"s"})");
  auto none = plot_error_code(plotter::plot_error_new(plotter::PlotErrorKind::SIMULATION_FAILED, "x"));
  EXPECT_EQ(to_json(none).dump(), R"({"code":"ZEFT_PLOT_SIMULATION_FAILED","message":"x","subject":null})");
}

}  // namespace
}  // namespace zeft::plot
