#include "lib/arguments.hpp"

#include <gtest/gtest.h>

namespace {

using zeft::Arguments;
using zeft::Json;

std::string refused(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `cmd`: " + reason;
}

// Every reader's refusal for absent and mismatched values, with the exact text.
TEST(Arguments, RefusalTexts) {
  struct Case {
    const char* what;
    std::string (*read)(const Arguments&);
    Json value;  // null Json with absent=true means the key is left out
    bool absent;
    std::string expected;  // empty: accepted
  };
  auto text = [](const Arguments& a) { auto r = a.text("k"); return r ? std::string() : r.error(); };
  auto boolean = [](const Arguments& a) { auto r = a.boolean("k"); return r ? std::string() : r.error(); };
  auto opt = [](const Arguments& a) { auto r = a.optional_text("k"); return r ? std::string() : r.error(); };
  auto uns = [](const Arguments& a) { auto r = a.unsigned_integer("k"); return r ? std::string() : r.error(); };
  auto list = [](const Arguments& a) { auto r = a.u32_list("k"); return r ? std::string() : r.error(); };
  const std::string missing = refused("k", "command cmd missing required key k");
  const std::vector<Case> cases = {
      {"text absent", text, nullptr, true, missing},
      {"text null", text, nullptr, false, refused("k", "invalid type: null, expected a string")},
      {"text number", text, 5, false, refused("k", "invalid type: integer `5`, expected a string")},
      {"text bool", text, true, false, refused("k", "invalid type: boolean `true`, expected a string")},
      {"text array", text, Json::array({"a"}), false, refused("k", "invalid type: sequence, expected a string")},
      {"text ok", text, "x", false, ""},
      {"boolean absent", boolean, nullptr, true, missing},
      {"boolean string", boolean, "true", false, refused("k", "invalid type: string \"true\", expected a boolean")},
      {"boolean number", boolean, 1, false, refused("k", "invalid type: integer `1`, expected a boolean")},
      {"boolean ok", boolean, false, false, ""},
      {"optional absent", opt, nullptr, true, ""},
      {"optional null", opt, nullptr, false, ""},
      {"optional number", opt, 12, false, refused("k", "invalid type: integer `12`, expected a string")},
      {"optional object", opt, Json::object(), false, refused("k", "invalid type: map, expected a string")},
      {"unsigned absent", uns, nullptr, true, missing},
      {"unsigned negative", uns, -1, false, refused("k", "invalid value: integer `-1`, expected u64")},
      {"unsigned fraction", uns, 1.5, false, refused("k", "invalid type: floating point `1.5`, expected u64")},
      {"unsigned string", uns, "5", false, refused("k", "invalid type: string \"5\", expected u64")},
      {"unsigned zero", uns, 0, false, ""},
      {"unsigned large", uns, 18446744073709551615ull, false, ""},
      {"list absent", list, nullptr, true, missing},
      {"list not array", list, 3, false, refused("k", "invalid type: integer `3`, expected a sequence")},
      {"list negative", list, Json::array({1, -2}), false, refused("k", "invalid value: integer `-2`, expected u32")},
      {"list too big", list, Json::array({4294967296ull}), false,
       refused("k", "invalid value: integer `4294967296`, expected u32")},
      {"list fraction", list, Json::array({0.5}), false, refused("k", "invalid type: floating point `0.5`, expected u32")},
      {"list max", list, Json::array({0, 4294967295ull}), false, ""},
      {"list empty", list, Json::array(), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json obj = Json::object();
    if (!c.absent) obj["k"] = c.value;
    obj["other"] = "ignored";
    EXPECT_EQ(c.read(Arguments("cmd", obj)), c.expected);
  }
}

TEST(Arguments, ValuesReadBack) {
  Arguments a("cmd", Json{{"driverId", "graphtec-ce6000"}, {"trusted", true}, {"width", 4096},
                          {"runs", {0, 7, 4294967295ull}}, {"expectSha256", nullptr}});
  EXPECT_EQ(*a.text("driverId"), "graphtec-ce6000");
  EXPECT_TRUE(*a.boolean("trusted"));
  EXPECT_EQ(*a.unsigned_integer("width"), 4096u);
  EXPECT_EQ(*a.u32_list("runs"), (std::vector<std::uint32_t>{0, 7, 4294967295u}));
  EXPECT_EQ(*a.optional_text("expectSha256"), std::nullopt);
  // Keys match exactly: no snake_case or case-folding fallback.
  EXPECT_FALSE(a.text("driver_id"));
  EXPECT_FALSE(a.text("DriverId"));
}

TEST(Arguments, BytesPayloadRefusesEveryKey) {
  auto a = Arguments::bytes_payload("plot_send");
  const std::string reason = "command plot_send expected a value for key job but the IPC call used a bytes payload";
  EXPECT_EQ(a.text("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  EXPECT_EQ(a.optional_text("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  EXPECT_EQ(a.u32_list("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  EXPECT_TRUE(a.object().empty());
}

TEST(Arguments, NonObjectArgumentsReadAsAllKeysAbsent) {
  Arguments a("cmd", Json::array({1, 2}));
  EXPECT_EQ(a.text("k").error(), refused("k", "command cmd missing required key k"));
  EXPECT_EQ(*a.optional_text("k"), std::nullopt);
}

struct Point {
  int x = 0;
  int y = 0;
};
void from_json(const Json& j, Point& p) {
  j.at("x").get_to(p.x);
  j.at("y").get_to(p.y);
}

TEST(Arguments, RecordsThroughAReaderFunctionOrFromJson) {
  auto reader = [](const Json& j) -> std::expected<Point, std::string> {
    if (!j.is_object()) return std::unexpected("expected a point");
    if (j.contains("z")) return std::unexpected("unknown field `z`, expected `x` or `y`");
    return Point{j.value("x", 0), j.value("y", 0)};
  };
  Arguments a("place", Json{{"p", {{"x", 1}, {"y", 2}}}, {"q", {{"z", 1}}}, {"n", nullptr}, {"s", 3}});
  auto p = a.record<Point>("p", reader);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->y, 2);
  EXPECT_EQ(a.record<Point>("q", reader).error(),
            "invalid args `q` for command `place`: unknown field `z`, expected `x` or `y`");
  EXPECT_EQ(a.record<Point>("missing", reader).error(),
            "invalid args `missing` for command `place`: command place missing required key missing");
  EXPECT_EQ(*a.optional_record<Point>("n", reader), std::nullopt);
  EXPECT_EQ(*a.optional_record<Point>("absent", reader), std::nullopt);
  EXPECT_EQ(a.optional_record<Point>("s", reader).error(), "invalid args `s` for command `place`: expected a point");

  auto via_adl = a.record<Point>("p");
  ASSERT_TRUE(via_adl);
  EXPECT_EQ(via_adl->x, 1);
  EXPECT_EQ(a.record<Point>("q").error(), "invalid args `q` for command `place`: key 'x' not found");
}

}  // namespace
