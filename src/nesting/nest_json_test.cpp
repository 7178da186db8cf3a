/*
 * Checks the JSON reading and writing of nest and place records against literal texts, including
 * the exact refusal wording. The two table tests send a text through the parse-and-read function;
 * a case in the accepted table then inspects the record, while one in the refusal table compares
 * the whole error string. Another test builds the JSON value in code and hands it to the reader
 * directly, skipping the parser. The writer test compares dumped strings, so key order and number
 * spelling count as much as the values.
 */
#include "nesting/nest_json.hpp"

#include <gtest/gtest.h>

namespace zeft::nesting {
namespace {

// Holds the required keys and one triangle, nothing optional. The defaults case reads it as it
// stands, and a later test parses it and adds `seed` and `quantity`, so a key added here affects
// both.
const char* minimal = R"({"parts":[{"id":"a","outline":[[0,0],[1,0],[1,1]]}],"roll_width_in":24,"time_limit_secs":5})";

TEST(NestRequestReader, AcceptedForms) {
  struct Case {
    const char* name;
    const char* text;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*check)(const NestRequest&);
  };
  const Case cases[] = {
      {"defaults", minimal,
       [](const NestRequest& r) {
         // Stops before `parts[0]` is indexed if the list came back empty. Apart from the width,
         // the values below are defaults for keys the text leaves out.
         ASSERT_EQ(r.parts.size(), 1u);
         EXPECT_EQ(r.parts[0].quantity, 1u);
         EXPECT_TRUE(r.parts[0].holes.empty());
         EXPECT_EQ(r.roll_width_in, 24.0f);
         EXPECT_EQ(r.rotations, RotationMode::quarter);
         EXPECT_FALSE(r.seed.has_value());
         EXPECT_FALSE(r.into_holes);
       }},
      {"unknown key ignored",
       R"({"parts":[{"id":"a","outline":[[0,0],[1,0],[1,1]],"colour":"red"}],"roll_width_in":24,"time_limit_secs":5,"extra":{"x":1}})",
       [](const NestRequest& r) { EXPECT_EQ(r.parts[0].id, "a"); }},
      {"word object form",
       R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"rotations":{"free":null}})",
       [](const NestRequest& r) { EXPECT_EQ(r.rotations, RotationMode::free); }},
      {"null seed and clearance_note",
       R"({"parts":[],"roll_width_in":24.5,"clearance_note":null,"time_limit_secs":5,"seed":null})",
       [](const NestRequest& r) {
         // null and a missing key both leave `seed` empty.
         EXPECT_FALSE(r.seed.has_value());
         EXPECT_EQ(r.roll_width_in, 24.5f);
       }},
      {"largest seed", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"seed":18446744073709551615})",
       [](const NestRequest& r) { EXPECT_EQ(r.seed, 18446744073709551615ull); }},
      {"array form with trailing defaults",
       R"([[["a",[[0,0],[1,0],[1,1]],[],3]],10,null,2])",
       [](const NestRequest& r) {
         // A part in array form is id, outline, holes, quantity, so the trailing 3 is the
         // quantity. The record goes on with width 10, null for `clearance_note` and time limit 2,
         // then stops; the fields after that take their defaults.
         EXPECT_EQ(r.parts[0].quantity, 3u);
         EXPECT_EQ(r.roll_width_in, 10.0f);
         EXPECT_EQ(r.time_limit_secs, 2.0f);
         EXPECT_EQ(r.rotations, RotationMode::quarter);
       }},
      {"array form, all fields",
       R"([[],10,null,2,9,"none",true])",
       [](const NestRequest& r) {
         // With seven elements the tail is filled too: 9 is the seed, then come the rotation word
         // and `into_holes`.
         EXPECT_EQ(r.seed, 9u);
         EXPECT_EQ(r.rotations, RotationMode::none);
         EXPECT_TRUE(r.into_holes);
       }},
      {"width beyond the float range reads as infinity",
       R"({"parts":[],"roll_width_in":1e39,"time_limit_secs":5})",
       [](const NestRequest& r) { EXPECT_TRUE(std::isinf(r.roll_width_in)); }},
  };
  for (const Case& c : cases) {
    auto r = nest_request_from_text(c.text);
    // `r.error()` is evaluated only when the assertion fails, which matters because an `expected`
    // holding a value has no error to read. A failure leaves the whole test, so later cases do not
    // run.
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
    c.check(*r);
  }
}

TEST(NestRequestReader, Refusals) {
  struct Case {
    const char* name;
    const char* text;
    const char* refusal;
  };
  // Limits are tried just outside the accepted range: 4294967296 is 2^32, one more than a u32
  // holds, and the array of 8 has one element more than the record has fields. The wording
  // separates an `invalid type`, such as 1.5 for a seed, from an `invalid value`, such as -1,
  // which is an integer but out of range.
  const Case cases[] = {
      {"duplicate key named", R"({"parts":[],"roll_width_in":24,"roll_width_in":25,"time_limit_secs":5})",
       "duplicate field `roll_width_in`"},
      {"duplicate key inside a part", R"({"parts":[{"id":"a","id":"b","outline":[]}],"roll_width_in":24,"time_limit_secs":5})",
       "duplicate field `id`"},
      {"missing field", R"({"parts":[],"time_limit_secs":5})", "missing field `roll_width_in`"},
      {"missing part field", R"({"parts":[{"id":"a"}],"roll_width_in":24,"time_limit_secs":5})", "missing field `outline`"},
      {"unknown word", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"rotations":"half"})",
       "unknown variant `half`, expected one of `none`, `quarter`, `free`"},
      {"word object with a value", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"rotations":{"free":1}})",
       "invalid type: integer `1`, expected null"},
      {"null rotations", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"rotations":null})",
       "invalid type: null, expected variant identifier"},
      {"null into_holes", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"into_holes":null})",
       "invalid type: null, expected a boolean"},
      {"null holes", R"({"parts":[{"id":"a","outline":[],"holes":null}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid type: null, expected a sequence"},
      {"null quantity", R"({"parts":[{"id":"a","outline":[],"quantity":null}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid type: null, expected u32"},
      {"clearance_note as text", R"({"parts":[],"roll_width_in":24,"clearance_note":"0.1 in","time_limit_secs":5})",
       "invalid type: string \"0.1 in\", expected null"},
      {"clearance_note as number", R"({"parts":[],"roll_width_in":24,"clearance_note":0.1,"time_limit_secs":5})",
       "invalid type: floating point `0.1`, expected null"},
      {"negative seed", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"seed":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"fractional seed", R"({"parts":[],"roll_width_in":24,"time_limit_secs":5,"seed":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"fractional quantity", R"({"parts":[{"id":"a","outline":[],"quantity":2.5}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"quantity beyond u32", R"({"parts":[{"id":"a","outline":[],"quantity":4294967296}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid value: integer `4294967296`, expected u32"},
      {"3-number point", R"({"parts":[{"id":"a","outline":[[0,0,0]]}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid length 3, expected a point of 2 numbers"},
      {"point as object", R"({"parts":[{"id":"a","outline":[{"x":0,"y":0}]}],"roll_width_in":24,"time_limit_secs":5})",
       "invalid type: map, expected a point [x, y]"},
      {"width as text", R"({"parts":[],"roll_width_in":"24","time_limit_secs":5})",
       "invalid type: string \"24\", expected f32"},
      {"array form too long", R"([[],10,null,2,9,"none",true,1])",
       "invalid length 8, expected struct NestRequest with at most 7 elements"},
      {"array form too short", R"([[]])", "invalid length 1, expected struct NestRequest with 7 elements"},
      {"not a record", R"("request")", "invalid type: string \"request\", expected struct NestRequest"},
  };
  for (const Case& c : cases) {
    auto r = nest_request_from_text(c.text);
    ASSERT_FALSE(r.has_value()) << c.name;
    // Compares the entire sentence, so a change of wording in the reader fails here even when the
    // text is still refused.
    EXPECT_EQ(r.error(), c.refusal) << c.name;
  }
}

TEST(NestRequestReader, IntegersBuiltInCodeReadLikeParsedOnes) {
  Json j = Json::parse(minimal);
  j["seed"] = 5;                    // a signed integer, not parsed from text
  j["parts"][0]["quantity"] = 2;
  auto r = read_nest_request(j);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->seed, 5u);
  EXPECT_EQ(r->parts[0].quantity, 2u);
  // The same value object is reused, so the negative seed is the one thing left to refuse. The
  // wording matches what a negative number parsed from text gives.
  j["seed"] = -5;
  ASSERT_FALSE(read_nest_request(j).has_value());
  EXPECT_EQ(read_nest_request(j).error(), "invalid value: integer `-5`, expected u64");
}

TEST(PlaceRequestReader, FieldsAndDefaults) {
  // Leaves out `obstacles` and `rotations` to see their defaults, and gives `across_from` in its
  // object form.
  auto r = place_request_from_text(
      R"({"parts":[{"id":"p","outline":[[0,0],[1,0],[1,1]]}],"roll_width_in":10,"roll_length_in":20,"across_from":{"high":null}})");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->obstacles.empty());
  EXPECT_EQ(r->across_from, AcrossFrom::high);
  EXPECT_EQ(r->rotations, RotationMode::quarter);
  auto missing = place_request_from_text(R"({"parts":[],"roll_width_in":10})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "missing field `roll_length_in`");
  // An absent `obstacles` reads as an empty list, as above, but a null one is refused.
  auto null_obstacles = place_request_from_text(R"({"parts":[],"obstacles":null,"roll_width_in":10,"roll_length_in":2})");
  ASSERT_FALSE(null_obstacles.has_value());
  EXPECT_EQ(null_obstacles.error(), "invalid type: null, expected a sequence");
}

TEST(NestWriters, KeyOrderAndShortestFloats) {
  NestReply reply;
  // The last two numbers come out as the pair under `translation_in`. Widened to a double, 0.1f
  // would print as 0.10000000149011612, so the expected 0.1 shows that the float's own shortest
  // form is written.
  reply.placements = {Placement{"7", 2, -90.0f, 24.0f, 0.1f}};
  reply.used_length_in = 24.0f;
  reply.density = 0.8765432f;
  reply.seconds = std::numeric_limits<float>::infinity();
  reply.placed = 1;
  reply.retried = true;
  reply.in_holes = 0;
  EXPECT_EQ(to_json(reply).dump(),
            R"({"placements":[{"id":"7","copy":2,"rotation_deg":-90,"translation_in":[24,0.1]}],"used_length_in":24,)"
            R"("density":0.8765432,"seconds":null,"placed":1,"retried":true,"in_holes":0})");

  PlaceReply place;
  // Very small and very large values take the exponent form, with a sign and two exponent digits:
  // `1e-07` and `1e+30`.
  place.placements = {Placement{"a", 0, 57.29578f, 1e-7f, 1e30f}};
  place.unplaced = {"b", "c"};
  place.used_length_in = std::numeric_limits<float>::quiet_NaN();
  place.seconds = 0.3f;
  EXPECT_EQ(to_json(place).dump(),
            R"({"placements":[{"id":"a","copy":0,"rotation_deg":57.29578,"translation_in":[1e-07,1e+30]}],)"
            R"("unplaced":["b","c"],"used_length_in":null,"seconds":0.3})");

  // Every written float reads back as the same float.
  for (float f : {0.1f, 1.0f / 3.0f, 123456.79f, 3.4028235e38f, 1.17549435e-38f, -2.5f, 16777217.0f}) {
    // The text is read as a double and then narrowed, as a reader of floats would do. The list
    // includes the largest finite and the smallest normal float. 16777217 is 2^24 + 1, which a
    // float cannot hold, so `f` is already 16777216 before it is written.
    const Json j = float_json(f);
    EXPECT_EQ(static_cast<float>(Json::parse(j.dump()).get<double>()), f) << j.dump();
  }
}

}  // namespace
}  // namespace zeft::nesting
