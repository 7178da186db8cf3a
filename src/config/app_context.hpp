#pragma once
// AppContext: the whole compiled-in configuration, built once at start by
// build_app_context (on the 8 MiB configuration thread) and only read after:
// product identity and version, the one window "main", the content security
// policy (with the per-script hashes for index.html), development and
// packaging settings, the 32 x 32 window icon, the updater's settings, the
// command permission table and the embedded user interface. Deployment
// settings (identifier, hosts, keys) come from config/build_settings.hpp.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui_assets/embedded_ui.hpp"

namespace zeft::config {

struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string text;  // "1.0.76"
};

// "MAJOR.MINOR.PATCH" with an optional "-pre" and "+build" part; numbers
// without leading zeros. Fails with a description.
std::expected<Version, std::string> parse_version(std::string_view text);

struct Identity {
  std::string product_name;         // "ZEFT Software"
  Version version;                  // 1.0.76
  std::string app_identifier;       // build setting, "app.zeft.cutter" by default
  std::string package_name;         // "zeft-cutter"
  std::string package_description;  // "ZEFT Software — vehicle wrap / PPF pattern cutting suite"
};

// The one window. Sizes are logical pixels. The members after drag_drop_enabled
// are the shell defaults the program relies on, written out so the shell sets
// them explicitly.
struct WindowConfig {
  std::string label;    // "main"
  std::string url;      // "index.html"
  std::string title;    // "ZEFT Software"
  int width = 0;        // 1440
  int height = 0;       // 900
  int min_width = 0;    // 1100
  int min_height = 0;   // 600
  bool center = false;  // true
  bool drag_drop_enabled = true;  // false: the shell takes no dropped files
  bool visible = true;
  bool focused = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

// One directive of the policy: its name and its sources in order.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct ContentSecurityPolicy {
  std::vector<CspDirective> directives;

  // "name src src; name src; ..." with nothing after the last directive.
  std::string text() const;
  // The same with the given sources appended to script-src.
  std::string text_with_scripts(std::span<const std::string> script_sources) const;
};

struct DevelopmentSettings {
  std::string frontend_dist;               // "../dist"
  std::string dev_url;                     // "http://127.0.0.1:1420/"
  std::vector<std::string> package_icons;  // "icons/32x32.png", ...
  std::string minimum_system_version;      // "10.13" (the package's declared minimum)
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // one: <update host>/latest.json
  std::string pubkey;                  // minisign public key file, Base64, 152 characters
  std::string windows_install_mode;    // "passive"

  // {"updater": {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "passive"}}}
  nlohmann::ordered_json plugin_settings() const;
};

struct WindowIcon {
  static constexpr int width = 32;
  static constexpr int height = 32;
  std::span<const std::uint8_t> rgba;  // 4,096 bytes, row by row
};

// Which windows may call a command, and from which content. The permission
// module of the shell fills this table; the configuration only carries it.
enum class ContentKind {
  local,   // the program's own embedded pages
  remote,  // a page of any other origin
};
struct PermissionGrant {
  std::string window_pattern;  // "main"
  ContentKind content = ContentKind::local;
};
using PermissionTable = std::map<std::string, std::vector<PermissionGrant>, std::less<>>;

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  ContentSecurityPolicy policy;
  DevelopmentSettings development;
  WindowIcon icon;
  UpdaterSettings updater;
  PermissionTable permissions;
  ui_assets::EmbeddedUi ui;
  // The gateway address handed to the page for this run (ZEFT_LOCAL_GATEWAY,
  // see config/local_gateway.hpp); empty: the page uses the build's own.
  std::string local_gateway_url;

  // The window with this label, or nullptr.
  const WindowConfig* window(std::string_view label) const;
  // The policy text sent with a served file: the table path "/index.html" (also
  // when served for a route) gets the scripts' hashes, everything else the plain policy.
  std::string policy_for(std::string_view served_path) const;
};

// The content security policy of this build (without script hashes).
ContentSecurityPolicy content_security_policy();

// Builds the context from the embedded UI's table and the permission table.
// Fails when the version or the development address does not parse.
std::expected<AppContext, std::string> build_app_context(ui_assets::EmbeddedUi ui, PermissionTable permissions);

}  // namespace zeft::config
