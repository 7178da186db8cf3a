#include "lib/render_node.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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

// Sets or clears one environment variable for a test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Without a render node GTK and WebKit leave OpenGL closed at start; a user's
// own setting of either variable stands; with a render node nothing is set,
// so a graphics processor keeps GTK's OpenGL and WebKit's DMA-BUF renderer.
TEST(RenderNode, SoftwarePaintingEnvironment) {
  struct Case {
    bool render_node;
    const char* gdk_before;
    const char* dmabuf_before;
    std::optional<std::string> gdk_after;
    std::optional<std::string> dmabuf_after;
  };
  const Case cases[] = {
      {false, nullptr, nullptr, "disable", "1"},
      {false, "always", "0", "always", "0"},
      {false, nullptr, "0", "disable", "0"},
      {true, nullptr, nullptr, std::nullopt, std::nullopt},
      {true, "always", nullptr, "always", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedVariable gdk("GDK_GL", c.gdk_before);
    ScopedVariable dmabuf("WEBKIT_DISABLE_DMABUF_RENDERER", c.dmabuf_before);
    zeft::apply_software_painting_environment(c.render_node);
    const std::string label = std::string("render node ") + (c.render_node ? "yes" : "no") + ", GDK_GL " +
                              (c.gdk_before ? c.gdk_before : "unset") + ", WEBKIT_DISABLE_DMABUF_RENDERER " +
                              (c.dmabuf_before ? c.dmabuf_before : "unset");
    EXPECT_EQ(variable("GDK_GL"), c.gdk_after) << label;
    EXPECT_EQ(variable("WEBKIT_DISABLE_DMABUF_RENDERER"), c.dmabuf_after) << label;
  }
}

}  // namespace
