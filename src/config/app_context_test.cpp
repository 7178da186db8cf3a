#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"

using namespace zeft::config;

namespace {

AppContext built() {
  auto ctx = build_app_context(zeft::ui_assets::EmbeddedUi(), {});
  EXPECT_TRUE(ctx) << (ctx ? "" : ctx.error());
  return std::move(*ctx);
}

std::string expected_policy(std::string_view script_extra) {
  const std::string service(settings::service_origin);
  const std::string gateway(settings::gateway_authority);
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval'" + std::string(script_extra) + "; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: asset: http://asset.localhost " + service + "; "
         "font-src 'self' data:; "
         "connect-src 'self' data: ipc: http://ipc.localhost https://" + gateway + " wss://" + gateway + " " + service + "; "
         "object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'none'";
}

}  // namespace

TEST(AppContext, IdentityAndTheOneWindow) {
  AppContext ctx = built();
  EXPECT_EQ(ctx.identity.product_name, "ZEFT Software");
  EXPECT_EQ(ctx.identity.version.text, "1.0.76");
  EXPECT_EQ(ctx.identity.version.major, 1u);
  EXPECT_EQ(ctx.identity.version.minor, 0u);
  EXPECT_EQ(ctx.identity.version.patch, 76u);
  EXPECT_EQ(ctx.identity.app_identifier, settings::app_identifier);
  EXPECT_EQ(ctx.identity.package_name, "zeft-cutter");
  EXPECT_EQ(ctx.identity.package_description, "ZEFT Software — vehicle wrap / PPF pattern cutting suite");

  ASSERT_EQ(ctx.windows.size(), 1u);
  const WindowConfig* w = ctx.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "ZEFT Software");
  EXPECT_EQ(std::make_pair(w->width, w->height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(w->min_width, w->min_height), std::make_pair(1100, 600));
  EXPECT_TRUE(w->center);
  EXPECT_FALSE(w->drag_drop_enabled);
  EXPECT_TRUE(w->resizable && w->maximizable && w->minimizable && w->closable && w->decorations && w->visible);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->transparent || w->always_on_top || w->skip_taskbar);
  EXPECT_EQ(ctx.window("Main"), nullptr);
}

TEST(AppContext, PolicyTextIsPinned) {
  AppContext ctx = built();
  EXPECT_EQ(ctx.policy.text(), expected_policy(""));
  EXPECT_EQ(ctx.policy_for("/assets/index.js"), expected_policy(""));
  // No wildcard origin is admitted anywhere.
  EXPECT_EQ(ctx.policy.text().find('*'), std::string::npos);
}

TEST(AppContext, IndexPolicyAddsOneHashPerScript) {
  AppContext ctx = built();
  auto hashes = ctx.ui.script_hashes();
  ASSERT_FALSE(hashes.empty());
  std::string extra;
  for (const auto& h : hashes) extra += " " + h;
  EXPECT_EQ(ctx.policy_for("/index.html"), expected_policy(extra));
  for (const auto& h : hashes) {
    EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='")) << h;
    EXPECT_EQ(h.size(), 8u + 44u + 1u) << h;  // 32 bytes are 44 Base64 characters
  }
}

TEST(AppContext, DevelopmentUpdaterAndIcon) {
  AppContext ctx = built();
  EXPECT_EQ(ctx.development.frontend_dist, "../dist");
  EXPECT_EQ(ctx.development.dev_url, "http://127.0.0.1:1420/");
  EXPECT_EQ(ctx.development.package_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_EQ(ctx.development.minimum_system_version, "10.13");

  nlohmann::ordered_json expected = {
      {"updater",
       {{"endpoints", {std::string(settings::update_host) + "/latest.json"}},
        {"pubkey", std::string(settings::updater_pubkey)},
        {"windows", {{"installMode", "passive"}}}}}};
  EXPECT_EQ(ctx.updater.plugin_settings().dump(), expected.dump());
  EXPECT_EQ(ctx.updater.pubkey.size(), 152u);
  EXPECT_TRUE(ctx.updater.endpoints.at(0).starts_with("https://"));

  EXPECT_EQ(ctx.icon.rgba.size(), 4096u);
  EXPECT_EQ(ctx.icon.rgba[3], 0);                       // a transparent corner
  EXPECT_EQ(ctx.icon.rgba[(16 * 32 + 16) * 4 + 3], 255);  // an opaque middle
}

TEST(AppContext, PermissionTableIsCarriedAsGiven) {
  PermissionTable table{{"plot_send", {{"main", ContentKind::local}}}};
  auto ctx = build_app_context(zeft::ui_assets::EmbeddedUi(), table);
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->permissions.count("plot_send"), 1u);
  EXPECT_EQ(ctx->permissions.at("plot_send").at(0).window_pattern, "main");
}

TEST(Version, SemanticVersionTexts) {
  for (std::string_view good : {"1.0.76", "0.0.0", "10.20.30", "1.0.0-rc.1", "1.0.0+build.5", "1.2.3-x-y+z"}) {
    EXPECT_TRUE(parse_version(good)) << good;
  }
  for (std::string_view bad : {"", "1", "1.0", "1.0.76.1", "01.0.0", "1.0.x", "1..0", "1.0.0-", "1.0.0+", " 1.0.0", "-1.0.0"}) {
    auto v = parse_version(bad);
    ASSERT_FALSE(v) << bad;
    EXPECT_EQ(v.error(), "\"" + std::string(bad) + "\" is not a semantic version");
  }
}
