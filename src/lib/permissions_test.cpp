/*
 * Checks the resolved permission table by its shape and by single lookups. A lookup succeeds when
 * command name, window label and content kind all fit one grant, and the cases vary each of the
 * three. The glob matcher is also tested directly, with patterns that the table itself does not
 * use.
 */
#include "lib/permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace zeft;
using config::ContentKind;

TEST(Permissions, ResolvedTableHolds91NamesEachWithOneGrantToMainLocal) {
  auto table = resolved_permission_table();
  // 27 program commands and 64 shell commands make 91. A name listed twice would leave fewer keys
  // and put a second grant under one of them, so the size check in the loop would fail too.
  EXPECT_EQ(table.size(), 91u);
  EXPECT_EQ(own_command_names().size(), 27u);
  for (const auto& [name, grants] : table) {
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_EQ(grants[0].window_pattern, "main") << name;
    EXPECT_EQ(grants[0].content, ContentKind::local) << name;
  }
  std::map<std::string, int> per_group;
  // The group is the text before "|", so "window|minimize" counts under "window". A name without
  // "|" would be counted whole, as a group of its own, and break the comparison.
  for (auto name : granted_shell_command_names()) per_group[std::string(name.substr(0, name.find('|')))]++;
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8}, {"event", 4}, {"path", 8}, {"resources", 1},
                                                    {"webview", 5}, {"window", 32}, {"log", 1}, {"process", 1},
                                                    {"updater", 4}}));
}

TEST(Permissions, CheckTable) {
  auto table = resolved_permission_table();
  struct Case {
    const char* command;
    const char* label;
    ContentKind content;
    bool allowed;
  };
  // The pattern "main" has no "*" to fall back on: "main2" fails because a character is left when
  // the pattern is used up, and "Main" fails at its first character.
  const std::vector<Case> cases = {
      {"plot_send", "main", ContentKind::local, true},
      {"plot_send", "main", ContentKind::remote, false},  // another origin in the same window
      {"plot_send", "other", ContentKind::local, false},  // any other window label
      {"plot_send", "main2", ContentKind::local, false},
      {"plot_send", "Main", ContentKind::local, false},
      {"shell_info", "main", ContentKind::local, true},
      {"trace_image", "main", ContentKind::local, true},
      {"no_such_command", "main", ContentKind::local, false},  // refused before the dispatcher
      {"Plot_send", "main", ContentKind::local, false},
      {"process|restart", "main", ContentKind::local, true},
      {"process|exit", "main", ContentKind::local, false},
      {"window|set_size", "main", ContentKind::local, false},  // resizing is not granted
      {"window|create", "main", ContentKind::local, false},    // nor new windows
      {"window|set_position", "main", ContentKind::local, false},
      {"window|set_title", "main", ContentKind::local, false},
      {"window|minimize", "main", ContentKind::local, true},
      {"window|set_fullscreen", "main", ContentKind::local, true},
      {"window|is_fullscreen", "main", ContentKind::local, true},
      {"window|close", "main", ContentKind::local, true},
      {"window|destroy", "main", ContentKind::local, true},
      {"window|close_guard", "main", ContentKind::local, true},
      {"webview|print", "main", ContentKind::local, true},
      {"log|log", "main", ContentKind::local, true},
      {"log|log", "main", ContentKind::remote, false},
      {"menu|new", "main", ContentKind::local, false},
      {"tray|new", "main", ContentKind::local, false},
      {"image|new", "main", ContentKind::local, false},
      {"updater|check", "main", ContentKind::local, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_allows(table, c.command, c.label, c.content), c.allowed)
        << c.command << " from " << c.label << (c.content == ContentKind::local ? " local" : " remote");
  }
}

TEST(Permissions, RefusalText) {
  EXPECT_EQ(not_allowed_text("window|set_size"), "Command window|set_size not allowed by ACL");
}

TEST(Permissions, LabelPatterns) {
  EXPECT_TRUE(label_matches("main", "main"));
  // The label ends while the pattern still has "n" to match.
  EXPECT_FALSE(label_matches("main", "mai"));
  EXPECT_FALSE(label_matches("main", "mainx"));
  EXPECT_TRUE(label_matches("*", "anything"));
  EXPECT_TRUE(label_matches("doc-*", "doc-12"));
  EXPECT_FALSE(label_matches("doc-*", "main"));
  // Each "*" starts by taking nothing and grows by one character per mismatch: the first takes
  // "XX" before "b" fits, the second "YY" before "c" fits.
  EXPECT_TRUE(label_matches("a*b*c", "aXXbYYc"));
  // The second "*" swallows "YY", the label ends, and the "c" left in the pattern makes the answer
  // false.
  EXPECT_FALSE(label_matches("a*b*c", "aXXbYY"));
}

}  // namespace
