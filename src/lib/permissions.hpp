#pragma once
// Command permissions: which window, showing which kind of content, may call
// which command. One capability grants the window "main", and only the
// program's own pages in it, every command of the program and a chosen part
// of the shell's commands; everything else is refused before any handler runs
// with "Command {} not allowed by ACL".
//
// Shell commands are named with their group before a "|" ("window|minimize",
// "log|log"); the program's commands stand alone ("plot_send").
#include <span>
#include <string>
#include <string_view>

#include "config/app_context.hpp"

namespace zeft {

// The 27 commands of the program, whether or not this build carries their bodies.
std::span<const std::string_view> own_command_names();

// The shell commands the capability grants (64), each "group|command".
std::span<const std::string_view> granted_shell_command_names();

// The resolved table: 91 names, each with one grant (window "main", local content).
config::PermissionTable resolved_permission_table();

// A window label pattern: "*" stands for any run of characters, everything
// else matches itself.
bool label_matches(std::string_view pattern, std::string_view label);

// True when the table has a grant for this command whose pattern matches the
// window's label and whose content kind is the page's.
bool permission_allows(const config::PermissionTable& table, std::string_view command, std::string_view window_label,
                       config::ContentKind content);

// "Command {} not allowed by ACL", the name as sent.
std::string not_allowed_text(std::string_view command);

}  // namespace zeft
