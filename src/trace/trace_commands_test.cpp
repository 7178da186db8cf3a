/*
 * Sends trace_image calls through a dispatcher built on the production command table and compares
 * the success flag and the exact JSON text of each answer. One test walks a table of argument
 * sets, mostly refusals; the other traces a small square and pins its path and offset.
 */
#include "trace/trace_commands.hpp"

#include <gtest/gtest.h>

#include "lib/command_table.hpp"
#include "test_support/command_call.hpp"

namespace zeft::trace {
namespace {

// One row: the arguments as JSON text and the expected outcome. A refusal's answer is a JSON
// string, so its quotes are part of the expected text.
struct CallCase {
  const char* name;
  const char* args;
  bool ok;
  const char* answer;  // the JSON the responder carries
};

// Runs alternate between empty and part pixels, starting with empty: [0,9] is no empty pixel, then
// nine part pixels. In the wrapping row, 1 + 4294967295 would come to 0 in 32 bits, yet the runs
// must still count as too long.
TEST(TraceImageCommand, ArgumentsAndRefusalsThroughTheProductionTable) {
  test::RecordingEventSink events;
  Dispatcher dispatcher(production_command_table(), AppHandle(events));
  const CallCase cases[] = {
      {"a full 3 × 3 mask is one speckle", R"({"runs":[0,9],"width":3,"height":3})", true, "[]"},
      {"an extra key changes nothing", R"({"runs":[4,4],"width":3,"height":3,"extra":true})", false,
       R"("the runs cover 8 of 9 pixels")"},
      {"zero width", R"({"runs":[],"width":0,"height":10})", false,
       "\"a mask is 1 to 4096 pixels a side, not 0 \u00d7 10\""},
      {"4097 wide", R"({"runs":[4097],"width":4097,"height":1})", false,
       "\"a mask is 1 to 4096 pixels a side, not 4097 \u00d7 1\""},
      {"4096 wide", R"({"runs":[4096],"width":4096,"height":1})", true, "[]"},
      {"runs past the end", R"({"runs":[5,5],"width":3,"height":3})", false, R"("the runs are longer than the mask")"},
      {"runs that wrap in 32 bits", R"({"runs":[1,4294967295],"width":3,"height":3})", false,
       R"("the runs are longer than the mask")"},
      {"runs are read first", R"({"width":3})", false,
       R"("invalid args `runs` for command `trace_image`: command trace_image missing required key runs")"},
      {"then width", R"({"runs":[0,9],"height":3})", false,
       R"("invalid args `width` for command `trace_image`: command trace_image missing required key width")"},
      {"then height", R"({"runs":[0,9],"width":3})", false,
       R"("invalid args `height` for command `trace_image`: command trace_image missing required key height")"},
      {"a run over 32 bits", R"({"runs":[0,4294967296],"width":3,"height":3})", false,
       R"("invalid args `runs` for command `trace_image`: invalid value: integer `4294967296`, expected u32")"},
      {"a negative height", R"({"runs":[0,9],"width":3,"height":-3})", false,
       R"("invalid args `height` for command `trace_image`: invalid value: integer `-3`, expected u64")"},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A sync command is answered before the dispatcher returns.
    const test::PendingAnswer pending = test::start_command(dispatcher, "trace_image", Json::parse(c.args));
    // Asserted before wait(), so a row left unanswered ends the test here.
    ASSERT_TRUE(pending.ready());
    const Answer a = *pending.wait();
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.json, c.answer);
  }
}

// The first 7 is row 0 (6 pixels) plus the left pixel of row 1; each 2 is the right pixel of one
// row and the left pixel of the next; the last 7 closes row 4 and fills row 5. Together they make
// 36 pixels.
TEST(TraceImageCommand, RepliesOneObjectPerClusterWithItsOffset) {
  test::RecordingEventSink events;
  Dispatcher dispatcher(production_command_table(), AppHandle(events));
  // 6 × 6 with a 4 × 4 square from (1, 1): rows 1 to 4 each hold 4 part pixels.
  const Json args = Json::parse(R"({"runs":[7,4,2,4,2,4,2,4,7],"width":6,"height":6})");
  const Answer a = test::call_command(dispatcher, "trace_image", args);
  ASSERT_TRUE(a.ok) << a.json;
  // The path starts at its own corner, and x and y move it to (1, 1) in the mask. Each side is one
  // cubic with control points at thirds of its length: 4 / 3 = 1.33 and 8 / 3 = 2.67.
  EXPECT_EQ(a.json,
            R"([{"d":"M0.00 0.00 C1.33 0.00 2.67 0.00 4.00 0.00 C4.00 1.33 4.00 2.67 4.00 4.00 )"
            R"(C2.67 4.00 1.33 4.00 0.00 4.00 C0.00 2.67 0.00 1.33 0.00 0.00 Z","x":1.0,"y":1.0}])");
}

}  // namespace
}  // namespace zeft::trace
