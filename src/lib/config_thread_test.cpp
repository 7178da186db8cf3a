/*
 * Checks that the builder runs on another thread with a large enough stack, that the program's own
 * context carries its permissions and main window, and that the failure texts keep their wording.
 * The builders may write to a test's locals by reference because the call joins the thread before
 * it returns. A last test ties the version an AppHandle reports to the configured one.
 */
#include "lib/config_thread.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <pthread.h>

#include "lib/app_handle.hpp"

namespace {

using namespace zeft;

TEST(ConfigThread, BuildsTheContextOnAThreadWithAn8MiBStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  auto ctx = build_on_config_thread([&]() -> std::expected<config::AppContext, std::string> {
    pthread_attr_t attr;
    // Reads the attributes of the running thread, so the stack really given is measured and not
    // the one asked for.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(caller, pthread_self());
    return config::build_app_context(ui_assets::EmbeddedUi(), {});
  });
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(ctx->identity.version.text, "1.0.76");
}

TEST(ConfigThread, TheProgramsContextCarriesThePermissionTable) {
  auto ctx = build_context_on_config_thread();
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_EQ(ctx->permissions.size(), 91u);
  ASSERT_NE(ctx->window("main"), nullptr);
}

TEST(ConfigThread, FailureTexts) {
  auto failed = build_on_config_thread(
      []() -> std::expected<config::AppContext, std::string> { return std::unexpected(std::string("bad version")); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the compiled-in configuration could not be created: bad version");

  auto no_thread = build_on_config_thread(
      []() -> std::expected<config::AppContext, std::string> { return std::unexpected(std::string("not reached")); },
      std::numeric_limits<std::size_t>::max() / 2);
  ASSERT_FALSE(no_thread);
  // Half the largest size_t is far more than can be mapped, so creation fails; only the prefix is
  // compared, as the reason comes from the system.
  EXPECT_TRUE(no_thread.error().starts_with("unable to create thread with 8MiB stack: ")) << no_thread.error();
}

TEST(AppVersion, TheBuildVersionIsTheConfiguredOne) {
  // shell_info outside the shell reports the build's version; both copies must agree.
  auto ctx = build_context_on_config_thread();
  ASSERT_TRUE(ctx);
  NullEventSink events;
  EXPECT_EQ(AppHandle(events).version(), ctx->identity.version.text);
}

}  // namespace
