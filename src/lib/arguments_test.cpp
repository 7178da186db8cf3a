/*
 * Pins down the exact refusal texts and accepted values of the argument readers. Two tables of
 * cases drive most of it: one calls the single-value readers on a key "k", the other puts one
 * changed field into a record and reads it through a record reader. The remaining tests cover
 * exact key matching, bytes payloads, arguments that are not an object, and how a record reader's
 * own reason is wrapped. The texts are compared in full, so a change of wording in the readers has
 * to be matched here.
 */
#include "lib/arguments.hpp"

#include <gtest/gtest.h>

namespace {

using zeft::Arguments;
using zeft::Json;

// Builds the expected text with the command name `cmd` built in, so it fits only Arguments made
// with that name.
std::string refused(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `cmd`: " + reason;
}

// Every reader's refusal for absent and mismatched values, with the exact text.
TEST(Arguments, RefusalTexts) {
  struct Case {
    const char* what;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    std::string (*read)(const Arguments&);
    Json value;  // null Json with absent=true means the key is left out
    bool absent;
    std::string expected;  // empty: accepted
  };
  // Each of these lambdas folds success into an empty string, so the table proves that a value is
  // accepted but not what was read; ValuesReadBack checks the values.
  auto text = [](const Arguments& a) { auto r = a.text("k"); return r ? std::string() : r.error(); };
  auto boolean = [](const Arguments& a) { auto r = a.boolean("k"); return r ? std::string() : r.error(); };
  auto opt = [](const Arguments& a) { auto r = a.optional_text("k"); return r ? std::string() : r.error(); };
  auto uns = [](const Arguments& a) { auto r = a.unsigned_integer("k"); return r ? std::string() : r.error(); };
  auto list = [](const Arguments& a) { auto r = a.u32_list("k"); return r ? std::string() : r.error(); };
  const std::string missing = refused("k", "command cmd missing required key k");
  // The C++ type of a literal picks the JSON storage: 0 and -1 are stored signed, the ull literals
  // unsigned. Both integer branches of read_unsigned are therefore exercised.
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
    // A key that no reader asks for is present in each case, which shows that extra keys do not
    // disturb the result.
    obj["other"] = "ignored";
    EXPECT_EQ(c.read(Arguments("cmd", obj)), c.expected);
  }
}

TEST(Arguments, ValuesReadBack) {
  // In a braced list, pairs that start with a string become an object, while {0, 7, 4294967295ull}
  // starts with a number and becomes an array. That array also mixes signed and unsigned storage.
  Arguments a("cmd", Json{{"driverId", "graphtec-ce6000"}, {"trusted", true}, {"width", 4096},
                          {"runs", {0, 7, 4294967295ull}}, {"expectSha256", nullptr}});
  EXPECT_EQ(*a.text("driverId"), "graphtec-ce6000");
  EXPECT_TRUE(*a.boolean("trusted"));
  EXPECT_EQ(*a.unsigned_integer("width"), 4096u);
  EXPECT_EQ(*a.u32_list("runs"), (std::vector<std::uint32_t>{0, 7, 4294967295u}));
  // The key is present but null, and that reads as none rather than as a type mismatch.
  EXPECT_EQ(*a.optional_text("expectSha256"), std::nullopt);
  // Keys match exactly: no snake_case or case-folding fallback.
  EXPECT_FALSE(a.text("driver_id"));
  EXPECT_FALSE(a.text("DriverId"));
}

TEST(Arguments, BytesPayloadRefusesEveryKey) {
  auto a = Arguments::bytes_payload("plot_send");
  const std::string reason = "command plot_send expected a value for key job but the IPC call used a bytes payload";
  EXPECT_EQ(a.text("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  // Even the optional reader refuses here: a bytes payload is not treated as an absent key.
  EXPECT_EQ(a.optional_text("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  EXPECT_EQ(a.u32_list("job").error(), "invalid args `job` for command `plot_send`: " + reason);
  EXPECT_TRUE(a.object().empty());
}

TEST(Arguments, NonObjectArgumentsReadAsAllKeysAbsent) {
  Arguments a("cmd", Json::array({1, 2}));
  EXPECT_EQ(a.text("k").error(), refused("k", "command cmd missing required key k"));
  // The array was replaced by an empty object, so an optional key is simply absent and gives none,
  // unlike for a bytes payload.
  EXPECT_EQ(*a.optional_text("k"), std::nullopt);
}

// A small record for the reader tests; its zero defaults stand for fields that a lenient reader
// does not find.
struct Point {
  int x = 0;
  int y = 0;
};

TEST(Arguments, RecordsThroughAReaderFunctionOrFromJson) {
  // A lenient reader: absent coordinates become 0, but a field `z` is refused. It returns only its
  // own reason, and record() adds the key and command around it.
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
  // The reader is not called for an absent key; value() refuses first, so the reason is the
  // missing key and not "expected a point".
  EXPECT_EQ(a.record<Point>("missing", reader).error(),
            "invalid args `missing` for command `place`: command place missing required key missing");
  EXPECT_EQ(*a.optional_record<Point>("n", reader), std::nullopt);
  EXPECT_EQ(*a.optional_record<Point>("absent", reader), std::nullopt);
  // 3 is present and not null, so optional_record runs the reader and passes its refusal on
  // instead of answering none.
  EXPECT_EQ(a.optional_record<Point>("s", reader).error(), "invalid args `s` for command `place`: expected a point");


  // A reader built from the field readers: a missing field is the reader's own reason.
  const auto strict = [](const Json& j) -> std::expected<Point, std::string> {
    if (!j.is_object()) return std::unexpected(zeft::invalid_type_reason(j, "struct Point"));
    Point p;
    // The order of the names decides which gap is reported: {"z": 1} lacks both fields, and the
    // text names `x`. The extra `z` is not looked at by this reader.
    for (const char* name : {"x", "y"}) {
      if (!j.contains(name)) return std::unexpected(std::string("missing field `") + name + "`");
      auto n = zeft::read_whole_number<int>(j.at(name));
      if (!n) return std::unexpected(n.error());
      (name[0] == 'x' ? p.x : p.y) = *n;
    }
    return p;
  };
  auto via_fields = a.record<Point>("p", strict);
  ASSERT_TRUE(via_fields);
  EXPECT_EQ(via_fields->x, 1);
  EXPECT_EQ(a.record<Point>("q", strict).error(), "invalid args `q` for command `place`: missing field `x`");
}

// A record's number fields are read whole and in range, never cast: -1 does
// not wrap, 1.5 is not cut to 1, 5e9 is not squeezed into 32 bits.
struct Fields {
  std::uint32_t count = 0;
  std::int32_t offset = 0;
  float scale = 0.0f;
};

// Needs all three keys, since at() throws on an absent one. The fields are read as count, offset,
// scale, and the first failure ends the reading.
std::expected<Fields, std::string> read_fields(const Json& j) {
  Fields f;
  if (auto v = zeft::read_whole_number<std::uint32_t>(j.at("count")); v) f.count = *v; else return std::unexpected(v.error());
  if (auto v = zeft::read_whole_number<std::int32_t>(j.at("offset")); v) f.offset = *v; else return std::unexpected(v.error());
  if (auto v = zeft::read_number<float>(j.at("scale")); v) f.scale = *v; else return std::unexpected(v.error());
  return f;
}

TEST(Arguments, RecordNumberFieldsAreCheckedNotCast) {
  struct Case {
    const char* field;
    Json value;
    std::string reason;  // empty: accepted
  };
  // The cases sit on both sides of each limit: 4294967295 is accepted for u32 and 4294967296
  // refused. Parsed 5e9 is a float and fails by type, while 5000000000ull is an integer and fails
  // by value. For f32, 1e39 is above the largest float, about 3.4e38, but 18446744073709551615 is
  // within range and is accepted.
  const std::vector<Case> cases = {
      {"count", -1, "invalid value: integer `-1`, expected u32"},
      {"count", 1.5, "invalid type: floating point `1.5`, expected u32"},
      {"count", Json::parse("5e9"), "invalid type: floating point `5000000000.0`, expected u32"},
      {"count", 5000000000ull, "invalid value: integer `5000000000`, expected u32"},
      {"count", 4294967296ll, "invalid value: integer `4294967296`, expected u32"},
      {"count", "7", "invalid type: string \"7\", expected u32"},
      {"count", 4294967295ull, ""},
      {"count", 0, ""},
      {"offset", 2147483648ull, "invalid value: integer `2147483648`, expected i32"},
      {"offset", -2147483649ll, "invalid value: integer `-2147483649`, expected i32"},
      {"offset", -0.5, "invalid type: floating point `-0.5`, expected i32"},
      {"offset", nullptr, "invalid type: null, expected i32"},
      {"offset", -2147483648ll, ""},
      {"offset", 2147483647, ""},
      {"scale", "1", "invalid type: string \"1\", expected f32"},
      {"scale", true, "invalid type: boolean `true`, expected f32"},
      {"scale", 1e39, "invalid value: floating point `1e+39`, expected f32"},
      {"scale", -1e39, "invalid value: floating point `-1e+39`, expected f32"},
      {"scale", 0.25, ""},
      {"scale", -3, ""},
      {"scale", 18446744073709551615ull, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    // Starts from a record that reads without error and then replaces one field, so a refusal can
    // come only from the field under test.
    Json record = {{"count", 1}, {"offset", 1}, {"scale", 1}};
    record[c.field] = c.value;
    const Arguments a("cmd", Json{{"r", record}});
    auto r = a.record<Fields>("r", read_fields);
    if (c.reason.empty()) {
      // ASSERT rather than EXPECT, because the lines below dereference the result; a wrongly
      // refused value ends the test here.
      ASSERT_TRUE(r) << r.error();
      // The conversion to std::string makes this compare characters; two const char pointers would
      // compare addresses.
      if (std::string(c.field) == "count") {
        EXPECT_EQ(r->count, c.value.get<std::uint32_t>());
      }
      if (std::string(c.field) == "offset") {
        EXPECT_EQ(r->offset, c.value.get<std::int32_t>());
      }
      if (std::string(c.field) == "scale") {
        // The expected value is converted to float as well, so rounding is the same on both sides,
        // as for 18446744073709551615.
        EXPECT_EQ(r->scale, c.value.get<float>());
      }
    } else {
      // A value that was wrongly accepted shows up as "accepted" in the mismatch, without asking a
      // successful result for its error.
      EXPECT_EQ(r ? std::string("accepted") : r.error(), refused("r", c.reason));
    }
  }
}

}  // namespace
