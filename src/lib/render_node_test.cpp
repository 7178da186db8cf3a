#include "lib/render_node.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support/temp_dir.hpp"

namespace {

using zeft::has_render_node;

TEST(RenderNode, FoundOnlyUnderItsOwnName) {
  struct Case {
    std::vector<std::string> entries;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},                  // a display controller draws nothing by itself
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"renderD"}, false},                // no number
      {{"renderDx1"}, false},
      {{"by-path", "controlD64"}, false},
  };
  for (const auto& c : cases) {
    zeft::test::TempDir dir;
    for (const auto& name : c.entries) std::ofstream(dir.path() / name).put('\n');
    std::string listed;
    for (const auto& name : c.entries) listed += name + " ";
    EXPECT_EQ(has_render_node(dir.path()), c.expected) << "entries: " << listed;
  }
}

TEST(RenderNode, MissingFolderHasNone) {
  zeft::test::TempDir dir;
  EXPECT_FALSE(has_render_node(dir.path() / "dri"));
}

}  // namespace
