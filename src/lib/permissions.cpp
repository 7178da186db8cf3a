#include "lib/permissions.hpp"

#include <array>

#include <fmt/format.h>

namespace zeft {

namespace {

constexpr std::array<std::string_view, 27> own_commands = {
    "credentials_clear",   "credentials_load",     "credentials_save",   "diagnostics_log",
    "driver_pack_install", "drivers_missing",      "nest_parts",         "open_anydesk",
    "open_billing_url",    "open_vendor_page",     "place_parts",        "plot_apply_calibration",
    "plot_calibrate",      "plot_default_printer", "plot_devices",       "plot_drivers",
    "plot_install_driver", "plot_make_queue",      "plot_preview",       "plot_queue_state",
    "plot_send",           "plot_test_square",     "plot_unqueued",      "remote_support_start",
    "shell_info",          "trace_image",          "usb_seen",
};

// The shell's grants: the default sets of the application, events, paths,
// resources, webview, window, log and updater groups, plus printing,
// minimising, leaving full screen, closing, destroying and restarting. Not
// granted: images, menus, tray, the process group's exit, and every window
// command that creates, moves, resizes or restyles.
constexpr std::array<std::string_view, 64> shell_commands = {
    // application (8)
    "app|version", "app|name", "app|framework_version", "app|identifier", "app|bundle_type",
    "app|default_window_icon", "app|register_listener", "app|remove_listener",
    // events (4)
    "event|listen", "event|unlisten", "event|emit", "event|emit_to",
    // paths (8)
    "path|resolve_directory", "path|resolve", "path|normalize", "path|join", "path|dirname", "path|extname",
    "path|basename", "path|is_absolute",
    // resources (1)
    "resources|close",
    // webview (5): its default set and printing
    "webview|get_all_webviews", "webview|webview_position", "webview|webview_size", "webview|internal_toggle_devtools",
    "webview|print",
    // window (32): its default set (queries), then minimise, full screen, close, destroy and the close guard
    "window|get_all_windows", "window|scale_factor", "window|inner_position", "window|outer_position",
    "window|inner_size", "window|outer_size", "window|is_fullscreen", "window|is_minimized", "window|is_maximized",
    "window|is_focused", "window|is_decorated", "window|is_resizable", "window|is_maximizable",
    "window|is_minimizable", "window|is_closable", "window|is_visible", "window|is_enabled", "window|is_skip_taskbar",
    "window|is_always_on_top", "window|title", "window|current_monitor", "window|primary_monitor",
    "window|monitor_from_point", "window|available_monitors", "window|cursor_position", "window|theme",
    "window|internal_toggle_maximize", "window|minimize", "window|set_fullscreen", "window|close", "window|destroy",
    "window|close_guard",
    // log (1)
    "log|log",
    // process (1): restart only, never exit
    "process|restart",
    // updater (4)
    "updater|check", "updater|download", "updater|install", "updater|download_and_install",
};

}  // namespace

std::span<const std::string_view> own_command_names() { return own_commands; }

std::span<const std::string_view> granted_shell_command_names() { return shell_commands; }

config::PermissionTable resolved_permission_table() {
  config::PermissionTable table;
  const config::PermissionGrant grant{"main", config::ContentKind::local};
  for (auto name : own_commands) table[std::string(name)].push_back(grant);
  for (auto name : shell_commands) table[std::string(name)].push_back(grant);
  return table;
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking to the last "*".
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool permission_allows(const config::PermissionTable& table, std::string_view command, std::string_view window_label,
                       config::ContentKind content) {
  auto it = table.find(command);
  if (it == table.end()) return false;
  for (const auto& grant : it->second) {
    if (grant.content == content && label_matches(grant.window_pattern, window_label)) return true;
  }
  return false;
}

std::string not_allowed_text(std::string_view command) { return fmt::format("Command {} not allowed by ACL", command); }

}  // namespace zeft
