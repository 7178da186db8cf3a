/*
 * Sends nest_parts and place_parts through a Dispatcher, as JSON in and JSON out, so that argument
 * reading, the command bodies and the shape of the replies are checked together. Two tests use the
 * production table; the last one builds a table of its own with a body that throws, to see how an
 * abnormal end is reported.
 */
#include "nesting/nest_commands.hpp"

#include <gtest/gtest.h>

#include "geometry/broken_invariant.hpp"
#include "lib/command_table.hpp"
#include "test_support/command_call.hpp"

namespace zeft::nesting {
namespace {

// The second part leaves out its quantity, and the request leaves out into_holes, so the defaults
// are exercised as well.
Json small_request() {
  return Json::parse(R"({"parts":[{"id":"0","outline":[[0,0],[3,0],[3,2],[0,2]],"quantity":2},
                                   {"id":"1","outline":[[0,0],[2,0],[1,2]]}],
                         "roll_width_in":5,"time_limit_secs":0,"seed":3,"rotations":"quarter"})");
}

TEST(NestPartsCommand, ThroughTheProductionTable) {
  test::RecordingEventSink events;
  Dispatcher dispatcher(production_command_table(), AppHandle(events));

  const Answer ok = test::call_command(dispatcher, "nest_parts", Json{{"request", small_request()}});
  ASSERT_TRUE(ok.ok) << ok.json;
  const Json reply = Json::parse(ok.json);
  std::vector<std::string> keys;
  for (auto it = reply.begin(); it != reply.end(); ++it) keys.push_back(it.key());
  // Keys are compared in the order they are iterated, so this also fixes the order in which
  // to_json writes them.
  EXPECT_EQ(keys, (std::vector<std::string>{"placements", "used_length_in", "density", "seconds", "placed", "retried",
                                            "in_holes"}));
  // Two copies of the first part and one of the second, whose quantity defaults to 1.
  EXPECT_EQ(reply["placed"], 3);
  EXPECT_EQ(reply["placements"].size(), 3u);
  EXPECT_EQ(reply["retried"], false);

  Json empty = small_request();
  // An empty list still reads as a valid request; the refusal comes from the service, so its text
  // has no "invalid args" prefix.
  empty["parts"] = Json::array();
  const Answer refused = test::call_command(dispatcher, "nest_parts", Json{{"request", empty}});
  EXPECT_FALSE(refused.ok);
  // The answer is itself JSON, so the quotes around the text are part of what is compared.
  EXPECT_EQ(refused.json, "\"Nothing to nest — select the parts first\"");

  const Answer missing = test::call_command(dispatcher, "nest_parts", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json,
            "\"invalid args `request` for command `nest_parts`: command nest_parts missing required key request\"");

  Json bad = small_request();
  // A negative seed fails while the request is being read, before the engine is involved.
  bad["seed"] = -4;
  const Answer unread = test::call_command(dispatcher, "nest_parts", Json{{"request", bad}});
  EXPECT_EQ(unread.json,
            "\"invalid args `request` for command `nest_parts`: invalid value: integer `-4`, expected u64\"");
}

TEST(PlacePartsCommand, ThroughTheProductionTable) {
  test::RecordingEventSink events;
  Dispatcher dispatcher(production_command_table(), AppHandle(events));
  const Json request = Json::parse(R"({"parts":[{"id":"a","outline":[[0,0],[2,0],[2,2],[0,2]]},
                                                {"id":"b","outline":[[0,0],[3,0],[3,1],[0,1]]}],
                                       "obstacles":[[[0,0],[4,0],[4,10],[0,10]]],
                                       "roll_width_in":10,"roll_length_in":20})");
  const Answer ok = test::call_command(dispatcher, "place_parts", Json{{"request", request}});
  ASSERT_TRUE(ok.ok) << ok.json;
  const Json reply = Json::parse(ok.json);
  EXPECT_EQ(reply["placements"].size(), 2u);
  EXPECT_EQ(reply["unplaced"], Json::array());
  EXPECT_EQ(reply["placements"][0]["id"], "a");  // the larger first (4 sq in against 3)
  // The obstacle covers the full width of 10 along the first 4 of the length, so the parts can
  // only lie beyond it.
  EXPECT_GT(reply["used_length_in"].get<double>(), 4.0);

  Json empty = request;
  empty["parts"] = Json::array();
  const Answer refused = test::call_command(dispatcher, "place_parts", Json{{"request", empty}});
  EXPECT_EQ(refused.json, "\"Nothing to place — select a part first\"");
}

TEST(NestPartsCommand, AnAbnormalEndIsTheNestingWorkerText) {
  test::RecordingEventSink events;
  // The body ignores its argument and always throws, so the valid request below serves only to
  // make the call.
  CommandTable table{{"nest_parts", RunMode::pool,
                      [](const Call&) -> Outcome { throw colvane::BrokenInvariant("key is not valid anymore"); },
                      WorkerText::nesting}};
  Dispatcher dispatcher(std::move(table), AppHandle(events));
  const Answer a = test::call_command(dispatcher, "nest_parts", Json{{"request", small_request()}});
  EXPECT_FALSE(a.ok);
  // Reading the answer as a string also checks its kind: the nesting form is a bare text, not an
  // error object.
  const std::string text = Json::parse(a.json).get<std::string>();
  EXPECT_TRUE(text.starts_with("The nesting engine stopped unexpectedly (")) << text;
  EXPECT_NE(text.find("key is not valid anymore"), std::string::npos) << text;
}

}  // namespace
}  // namespace zeft::nesting
