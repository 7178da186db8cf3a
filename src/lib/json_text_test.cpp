#include "lib/json_text.hpp"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "lib/arguments.hpp"

namespace {

using zeft::Json;

// Processor time of this thread: what the parse itself costs, whatever else
// the machine is busy with.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// {"k0":0,"k1":1,...}: 100,000 keys, about 1.1 MB.
std::string many_keys(std::size_t n, const std::string& prefix = "{", const std::string& suffix = "}") {
  std::string text = prefix;
  for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + suffix;
}

TEST(JsonText, AnObjectOfManyKeysIsParsedInLinearTimeWithItsKeyOrder) {
  const std::string text = many_keys(100000, R"({"name":"plot_send","args":{"job":{)", "}}}");
  const double start = thread_seconds();
  auto call = zeft::parse_bridge_message(text);
  const double took = thread_seconds() - start;
  ASSERT_TRUE(call) << call.error();
  EXPECT_LT(took, 0.5);
  const Json& job = call->args.at("job");
  ASSERT_EQ(job.size(), 100000u);
  EXPECT_EQ(job.begin().key(), "k0");
  EXPECT_EQ((--job.end()).key(), "k99999");
  EXPECT_EQ(job.at("k54321"), 54321);
  // The argument text of zeft-invoke, the same way.
  const std::string plain = many_keys(100000);
  const double again = thread_seconds();
  auto args = zeft::parse_arguments_text("plot_send", plain);
  EXPECT_LT(thread_seconds() - again, 0.5);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->size(), 100000u);
}

TEST(JsonText, ParsesAsTheLibraryDoes) {
  // Texts of every kind of value, nesting and a repeated key (kept in its
  // first place with its last value): the result equals the library's.
  const char* texts[] = {
      R"({"name":"a","args":{"x":[1,-2,3.5,"s",null,true,{"y":{}}],"z":{"a":1,"b":2,"a":3}}})",
      R"({"args":{"p":[[0,0],[1e300,-0.0]]},"name":"later"})",
      R"({"name":"ünïcødé \u00e9 \ud83d\ude00","args":{}})",
      R"({"name":"n","args":{"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k3":33,"k10":10}})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto call = zeft::parse_bridge_message(text);
    ASSERT_TRUE(call) << call.error();
    const Json expected = Json::parse(text);
    EXPECT_EQ(call->name, expected.at("name").get<std::string>());
    EXPECT_EQ(call->args.dump(), expected.at("args").dump());
  }
}

TEST(JsonText, RefusalTexts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string huge_tail(zeft::max_arguments_text_bytes, ' ');
  const Case cases[] = {
      {"", "the bridge message is not a command call"},
      {"[1,2]", "the bridge message is not a command call"},
      {R"({"name":5,"args":{}})", "the bridge message is not a command call"},
      {R"({"args":{}})", "the bridge message is not a command call"},
      {R"({"name":"a","args":{)", "the bridge message is not a command call"},
      // Above 64 MiB the message is refused unread, naming its command.
      {R"({"name":"plot_send","args":{"job":")" + huge_tail + "\"}}",
       "the arguments of plot_send are larger than 64 MiB"},
      {R"({"args":{"job":")" + huge_tail + "\"},\"name\":\"plot_send\"}", "the arguments of the command are larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const double start = thread_seconds();
    auto call = zeft::parse_bridge_message(c.text);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), c.expected);
    EXPECT_LT(thread_seconds() - start, 0.5);
  }
  // Exactly 64 MiB is read (and refused at its first byte); one byte more is not read.
  std::string limit(zeft::max_arguments_text_bytes, ' ');
  limit[0] = 'x';
  EXPECT_TRUE(zeft::parse_arguments_text("x", limit).error().starts_with("parse error at line 1, column 1"));
  limit += ' ';
  EXPECT_EQ(zeft::parse_arguments_text("x", limit).error(), "the arguments of x are larger than 64 MiB");
  EXPECT_EQ(zeft::parse_arguments_text("x", R"({"a":)").error(),
            "parse error at line 1, column 6: syntax error while parsing value - unexpected end of input; expected '[', "
            "'{', or a literal");
}

}  // namespace
