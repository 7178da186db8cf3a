/*
 * Parses the version, renders the content security policy and assembles the application context.
 * Building stops with an error, not a half-filled context, when the version or the development
 * address does not parse. The stored policy stays free of script hashes; they are taken from the
 * embedded UI and merged into the text when the policy for index.html is asked for.
 */
#include "config/app_context.hpp"

#include <charconv>

#include <fmt/format.h>

#include "config/build_settings.hpp"
#include "config/window_icon.hpp"
#include "lib/url.hpp"

namespace zeft::config {

namespace {

// Must stay parseable by parse_version, or build_app_context fails before it sets anything.
constexpr std::string_view product_version = "1.0.76";

// Converts one numeric part; text is the whole version and serves only the error message.
// from_chars accepts no plus sign or leading blank and reports overflow through ec, and the end
// check refuses leftovers such as the x in "7x". "0" passes, "01" does not.
std::expected<unsigned, std::string> version_number(std::string_view part, std::string_view text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || (part.size() > 1 && part[0] == '0')) {
    return std::unexpected(fmt::format("\"{}\" is not a semantic version", text));
  }
  return value;
}

// Checks a dot-separated list of identifiers. "rc.1" passes; "rc..1", "rc." and an empty string
// fail, since each yields an empty identifier.
bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t start = 0;;) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  std::string_view core = text;
  // The build part is cut off first because it may itself contain a hyphen. "1.2.3-rc.1+a-b" gives
  // the build part "a-b", then the pre-release part "rc.1", then the core "1.2.3"; splitting at a
  // hyphen first would misread "1.2.3+a-b".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    if (!identifier_chars(core.substr(plus + 1))) return std::unexpected(fmt::format("\"{}\" is not a semantic version", text));
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    if (!identifier_chars(core.substr(dash + 1))) return std::unexpected(fmt::format("\"{}\" is not a semantic version", text));
    core = core.substr(0, dash);
  }
  std::size_t d1 = core.find('.');
  // Without a first dot d2 becomes npos as well, so one test below catches too few dots. For
  // "1.0.76" d1 is 1 and d2 is 3, and the parts start at 0, 2 and 4.
  std::size_t d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
  if (d2 == std::string_view::npos || core.find('.', d2 + 1) != std::string_view::npos) {
    return std::unexpected(fmt::format("\"{}\" is not a semantic version", text));
  }
  Version v;
  auto major = version_number(core.substr(0, d1), text);
  if (!major) return std::unexpected(major.error());
  auto minor = version_number(core.substr(d1 + 1, d2 - d1 - 1), text);
  if (!minor) return std::unexpected(minor.error());
  auto patch = version_number(core.substr(d2 + 1), text);
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  // The full text is the only place where the pre-release and build parts survive.
  v.text = std::string(text);
  return v;
}

std::string ContentSecurityPolicy::text() const { return text_with_scripts({}); }

std::string ContentSecurityPolicy::text_with_scripts(std::span<const std::string> script_sources) const {
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    // A copy, so that the extra sources do not pile up in the stored directive from call to call.
    auto sources = d.sources;
    if (d.name == "script-src") sources.insert(sources.end(), script_sources.begin(), script_sources.end());
    if (!sources.empty()) out += ' ' + join(sources);
  }
  return out;
}

nlohmann::ordered_json UpdaterSettings::plugin_settings() const {
  nlohmann::ordered_json updater;
  updater["endpoints"] = endpoints;
  updater["pubkey"] = pubkey;
  // The double braces make this an object with one key, not an array.
  updater["windows"] = {{"installMode", windows_install_mode}};
  nlohmann::ordered_json out;
  out["updater"] = std::move(updater);
  return out;
}

const WindowConfig* AppContext::window(std::string_view label) const {
  for (const auto& w : windows) {
    // The pointer leads into the windows vector, so it is valid only while that vector is neither
    // changed nor destroyed.
    if (w.label == label) return &w;
  }
  return nullptr;
}

std::string AppContext::policy_for(std::string_view served_path) const {
  if (served_path == "/index.html") {
    auto hashes = ui.script_hashes();
    return policy.text_with_scripts(hashes);
  }
  return policy.text();
}

ContentSecurityPolicy content_security_policy() {
  const std::string service(settings::service_origin);
  const std::string gateway(settings::gateway_authority);
  // base-uri and form-action do not fall back to default-src, so they need entries of their own.
  // The gateway is listed under both https and wss because an https source does not cover web
  // sockets.
  return ContentSecurityPolicy{{
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'", "'unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:", "asset:", "http://asset.localhost", service}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src",
       {"'self'", "data:", "ipc:", "http://ipc.localhost", "https://" + gateway, "wss://" + gateway, service}},
      {"object-src", {"'none'"}},
      {"frame-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"form-action", {"'none'"}},
  }};
}

std::expected<AppContext, std::string> build_app_context(ui_assets::EmbeddedUi ui, PermissionTable permissions) {
  auto version = parse_version(product_version);
  if (!version) return std::unexpected(version.error());

  AppContext ctx;
  ctx.identity = Identity{
      .product_name = "ZEFT Software",
      .version = std::move(*version),
      .app_identifier = std::string(settings::app_identifier),
      .package_name = "zeft-cutter",
      .package_description = "ZEFT Software — vehicle wrap / PPF pattern cutting suite",
  };

  // Members not set here keep the defaults of WindowConfig; drag_drop_enabled has to be set
  // because its default is true.
  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "ZEFT Software";
  main.width = 1440;
  main.height = 900;
  main.min_width = 1100;
  main.min_height = 600;
  main.center = true;
  main.drag_drop_enabled = false;
  ctx.windows.push_back(std::move(main));

  ctx.policy = content_security_policy();

  ctx.development = DevelopmentSettings{
      .frontend_dist = "../dist",
      .dev_url = "http://127.0.0.1:1420/",
      .package_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"},
      .minimum_system_version = "10.13",
  };
  // Parsed only as a check; the context keeps the address as text.
  if (auto dev = parse_url(ctx.development.dev_url); !dev) {
    return std::unexpected(fmt::format("the development address {} is not a URL: {}", ctx.development.dev_url, dev.error()));
  }

  // rgba is a view that owns nothing, so the pixel bytes must outlive the context.
  ctx.icon.rgba = window_icon_rgba();

  ctx.updater = UpdaterSettings{
      .endpoints = {std::string(settings::update_host) + "/latest.json"},
      .pubkey = std::string(settings::updater_pubkey),
      .windows_install_mode = "passive",
  };

  ctx.permissions = std::move(permissions);
  ctx.ui = ui;
  return ctx;
}

}  // namespace zeft::config
