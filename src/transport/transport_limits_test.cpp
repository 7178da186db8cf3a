/*
 * Pins the default time limits and checks the progress payload, and that reporting progress does
 * not throw when the sink does or when there is no sink.
 */
#include "transport/transport_limits.hpp"

#include <gtest/gtest.h>

#include "transport/progress_context.hpp"

using namespace std::chrono_literals;

TEST(TransportLimits, Defaults) {
  zeft::transport::TransportLimits l;
  // Chrono converts units before comparing, so 60s equals the stored 60000 ms.
  EXPECT_EQ(l.serial_write, 60s);
  EXPECT_EQ(l.serial_drain, 60s);
  EXPECT_EQ(l.serial_drain_release, 2s);
  EXPECT_EQ(l.tcp_connect, 5s);
  EXPECT_EQ(l.tcp_write, 30s);
  EXPECT_EQ(l.tcp_drain, 2s);
  EXPECT_EQ(l.lp, 60s);
  EXPECT_EQ(l.lpstat, 5s);
  EXPECT_EQ(l.lpinfo, 8s);
  EXPECT_EQ(l.lpstat_unqueued, 8s);
  EXPECT_EQ(l.lpadmin, 20s);
  EXPECT_EQ(l.tool_poll, 20ms);
}

TEST(ProgressContext, PayloadAndAThrowingSink) {
  // The whole serialized text is compared, so key order and the lack of spaces count too.
  EXPECT_EQ(zeft::transport::progress_payload("ab12", 1024, 2500).dump(), R"({"job":"ab12","sent":1024,"total":2500})");
  struct Throwing final : zeft::EventSink {
    std::expected<void, std::string> emit(std::string_view, const zeft::Json&) override {
      throw std::runtime_error("gone");
    }
  } throwing;
  zeft::transport::ProgressContext ctx{&throwing, "ab12", 10};
  EXPECT_NO_THROW(ctx.report(5));
  zeft::transport::ProgressContext none{};
  EXPECT_NO_THROW(none.report(5));
}
