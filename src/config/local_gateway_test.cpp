#include "config/local_gateway.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "test_support/log_capture.hpp"

using namespace zeft::config;

namespace {

AppContext built() {
  auto ctx = build_app_context(zeft::ui_assets::EmbeddedUi(), {});
  EXPECT_TRUE(ctx) << (ctx ? "" : ctx.error());
  return std::move(*ctx);
}

std::string connect_src(const AppContext& ctx) {
  for (const auto& d : ctx.policy.directives) {
    if (d.name != "connect-src") continue;
    std::string out;
    for (const auto& s : d.sources) out += (out.empty() ? "" : " ") + s;
    return out;
  }
  return "";
}

const std::string configured_connect_src = "'self' data: ipc: http://ipc.localhost https://" +
                                           std::string(settings::gateway_authority) + " wss://" +
                                           std::string(settings::gateway_authority) + " " +
                                           std::string(settings::service_origin);

std::string with_gateway(const std::string& http, const std::string& ws) {
  return "'self' data: ipc: http://ipc.localhost " + http + " " + ws + " " + std::string(settings::service_origin);
}

const std::string replaced_prefix = "[zeft_cutter_lib][WARN] gateway replaced for this run by ";
const std::string ignored_line =
    "[zeft_cutter_lib][WARN] ZEFT_LOCAL_GATEWAY ignored: only a loopback address may replace the service";

}  // namespace

TEST(LocalGateway, LoopbackAddressesWithAPortReplaceTheGateway) {
  struct Case {
    const char* value;
    const char* origin;
    const char* socket;
    const char* url;
  } cases[] = {
      {"http://127.0.0.1:54321", "http://127.0.0.1:54321", "ws://127.0.0.1:54321", "http://127.0.0.1:54321"},
      {"https://localhost:8443/", "https://localhost:8443", "wss://localhost:8443", "https://localhost:8443"},
      {"http://[::1]:9000/gateway/", "http://[::1]:9000", "ws://[::1]:9000", "http://[::1]:9000/gateway"},
      {"HTTP://LocalHost:5000", "http://localhost:5000", "ws://localhost:5000", "http://localhost:5000"},
      // A port written out is a port named, even the scheme's own.
      {"http://127.0.0.1:80", "http://127.0.0.1", "ws://127.0.0.1", "http://127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    zeft::test::LogCapture log;
    ASSERT_TRUE(log.ok());
    AppContext ctx = built();
    apply_local_gateway(ctx, c.value);
    EXPECT_EQ(connect_src(ctx), with_gateway(c.origin, c.socket));
    EXPECT_EQ(ctx.local_gateway_url, c.url);
    EXPECT_EQ(local_gateway_script(ctx.local_gateway_url),
              std::string("Object.defineProperty(window, \"__zeftLocalGateway\", {value: \"") + c.url +
                  "\", writable: false, configurable: false, enumerable: false});");
    // The page's own policy (index.html, with its script hashes) carries the same replacement.
    EXPECT_NE(ctx.policy_for("/index.html").find("connect-src " + with_gateway(c.origin, c.socket) + ";"),
              std::string::npos);
    EXPECT_EQ(log.records(), std::vector<std::string>{replaced_prefix + c.origin});
  }
}

TEST(LocalGateway, AnyOtherValueChangesNothing) {
  const char* values[] = {
      "http://127.0.0.1",               // no port
      "http://127.0.0.1:",              // an empty one
      "http://10.0.0.1:8080",           // not loopback
      "http://127.0.0.2:8080",          // loopback, but not the loopback address
      "http://localhost.evil.test:80",  // a name that starts like localhost
      "http://evil.test:80@127.0.0.1:80",
      "http://user:secret@127.0.0.1:5000",
      "http://127.0.0.1:5000/?next=x",
      "http://127.0.0.1:5000/#x",
      "http://127.0.0.1:0",
      "http://127.0.0.1:70000",
      "ws://127.0.0.1:5000",
      "ftp://127.0.0.1:21",
      "file:///x",
      "",
      "javascript:1",
      "127.0.0.1:5000",
      " http://127.0.0.1:5000",
  };
  const AppContext reference = built();
  for (const char* value : values) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(parse_local_gateway(value).has_value());
    zeft::test::LogCapture log;
    ASSERT_TRUE(log.ok());
    AppContext ctx = built();
    apply_local_gateway(ctx, value);
    EXPECT_EQ(connect_src(ctx), configured_connect_src);
    EXPECT_EQ(ctx.policy.text(), reference.policy.text());
    EXPECT_EQ(ctx.local_gateway_url, "");
    EXPECT_EQ(log.records(), std::vector<std::string>{ignored_line});
  }
}

TEST(LocalGateway, UnsetLeavesTheContextAndTheLogAlone) {
  zeft::test::LogCapture log;
  ASSERT_TRUE(log.ok());
  AppContext ctx = built();
  const std::string before = ctx.policy.text();
  apply_local_gateway(ctx, nullptr);
  EXPECT_EQ(ctx.policy.text(), before);
  EXPECT_EQ(connect_src(ctx), configured_connect_src);
  EXPECT_EQ(ctx.local_gateway_url, "");
  EXPECT_TRUE(log.records().empty());
}

TEST(LocalGateway, ScriptKeepsTheAddressInsideItsString) {
  // The page address is percent-encoded by the parser; the script's text is a
  // JSON string whatever it holds.
  auto gateway = parse_local_gateway("http://127.0.0.1:5000/a\"b</script>");
  ASSERT_TRUE(gateway.has_value());
  EXPECT_EQ(gateway->url, "http://127.0.0.1:5000/a%22b%3C/script%3E");
  EXPECT_EQ(local_gateway_script("x\"y\\z"),
            "Object.defineProperty(window, \"__zeftLocalGateway\", {value: \"x\\\"y\\\\z\", writable: false, "
            "configurable: false, enumerable: false});");
}
