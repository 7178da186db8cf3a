// The desktop shell's start-up and run: the single-instance check over the
// session bus, the cache purge, the compiled-in configuration on its own
// thread, the window "main", the setup hook with the window placement, and
// the event loop.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include "config/build_settings.hpp"
#include "lib/app_handle.hpp"
#include "lib/command_table.hpp"
#include "lib/config_thread.hpp"
#include "lib/desktop_shell.hpp"
#include "lib/log.hpp"
#include "lib/private_files.hpp"
#include "lib/render_node.hpp"
#include "lib/window_fit.hpp"
#include "shell/shell_window.hpp"
#include "shell/probe.hpp"
#include "updater/updater_commands.hpp"
#include "webcache/clear_webview_cache.hpp"

namespace zeft {

namespace shell {

namespace {

constexpr std::string_view target = "zeft_cutter_lib";

std::string& extra_script_storage() {
  static std::string script;
  return script;
}

CallRecorder& call_recorder_storage() {
  static CallRecorder recorder;
  return recorder;
}

// --- window placement ----------------------------------------------------------

// Sizes and positions in physical pixels over GTK's logical ones.
class GtkPlacer final : public WindowPlacer {
 public:
  GtkPlacer(GtkWindow* window, int scale, int min_width, int min_height)
      : window_(window), scale_(scale), min_width_(min_width), min_height_(min_height) {}

  std::expected<void, std::string> set_inner_size(std::uint32_t width, std::uint32_t height) override {
    const int w = std::max(1, static_cast<int>(width) / scale_), h = std::max(1, static_cast<int>(height) / scale_);
    if (w < min_width_ || h < min_height_) {
      return std::unexpected(fmt::format("it cannot be smaller than {}x{}", min_width_ * scale_, min_height_ * scale_));
    }
    gtk_window_resize(window_, w, h);
    return {};
  }

  std::expected<void, std::string> set_outer_position(std::int32_t x, std::int32_t y) override {
    gtk_window_move(window_, x / scale_, y / scale_);
    return {};
  }

 private:
  GtkWindow* window_;
  int scale_;
  int min_width_;
  int min_height_;
};

// Reads the window's facts and fits it, on the main thread. Ends silently
// when a fact cannot be read.
void place_window(GtkWindow* window, int min_width, int min_height) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  const int inner_w = gdk_window_get_width(gdk), inner_h = gdk_window_get_height(gdk);
  if (frame.width <= 0 || frame.height <= 0 || inner_w <= 0 || inner_h <= 0) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return;

  WindowGeometry geometry{frame.x * scale,
                          frame.y * scale,
                          static_cast<std::uint32_t>(frame.width * scale),
                          static_cast<std::uint32_t>(frame.height * scale),
                          static_cast<std::uint32_t>(inner_w * scale),
                          static_cast<std::uint32_t>(inner_h * scale)};
  WorkArea work{area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
                static_cast<std::uint32_t>(area.height * scale)};
  GtkPlacer placer(window, scale, min_width, min_height);
  fit_window_to_work_area(geometry, work, placer);
}

// The one-shot placement thread: waits 0.7 s, then fits the window on the main loop.
void start_window_placement_thread(GtkWindow* window, int min_width, int min_height) {
  g_object_ref(window);
  try {
    std::thread([window, min_width, min_height] {
      pthread_setname_np(pthread_self(), "placement");
      std::this_thread::sleep_for(std::chrono::nanoseconds(700'000'000));
      on_main_thread([window, min_width, min_height] {
        place_window(window, min_width, min_height);
        g_object_unref(window);
      });
    }).detach();
  } catch (const std::system_error& e) {
    g_object_unref(window);
    log::warn(target, "the window placement could not start: {}", e.what());
  }
}

// --- the application's hooks -------------------------------------------------

void setup(Shell& shell) {
  log::info(target, "ZEFT Software {} starting on {}", shell.context.identity.version.text, "linux");
  ShellWindow* main = find_window(shell, "main");
  if (!main) return;
  const config::WindowConfig* config = shell.context.window("main");
  start_window_placement_thread(main->window, config ? config->min_width : 1, config ? config->min_height : 1);
}

void focus_main_window(Shell& shell) {
  if (ShellWindow* main = find_window(shell, "main")) {
    gtk_window_deiconify(main->window);
    gtk_widget_show(GTK_WIDGET(main->window));
    gtk_window_present_with_time(main->window, static_cast<guint32>(g_get_monotonic_time() / 1000));
  }
  log::info(target, "a second launch was turned into a focus on this window");
}

void on_activate(GtkApplication*, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (shell.started) {
    focus_main_window(shell);
    return;
  }
  shell.started = true;
  for (const auto& config : shell.context.windows) create_window(shell, config);
  setup(shell);
}

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  return 101;
}

}  // namespace

void set_extra_user_script(std::string script) { extra_script_storage() = std::move(script); }
void set_call_recorder(CallRecorder recorder) { call_recorder_storage() = std::move(recorder); }

}  // namespace shell

int run_desktop_shell(int argc, char** argv) {
  using namespace shell;
  (void)argc;

  // Without a graphics processor nothing opens OpenGL before the page's web
  // process has been started (see lib/render_node.hpp).
  apply_software_painting_environment(has_render_node());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(fmt::format("error while running ZEFT Software: cannot open the display {}", display ? display : ""));
  }

  // Single instance: the first process of this identifier on the session bus
  // is the primary; a later one hands over (the primary focuses its window)
  // and ends with status 0.
  std::string id(config::settings::app_identifier);
  GtkApplication* app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    std::string why = error ? error->message : "the application could not be registered";
    g_clear_error(&error);
    g_object_unref(app);
    return fail("error while running ZEFT Software: " + why);
  }
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    log::info(target, "another instance is running; handing over to it");
    // For a registered remote instance, run only sends the activation to the
    // primary (which focuses its window) and returns.
    char* remote_argv[] = {argv[0], nullptr};
    g_application_run(G_APPLICATION(app), 1, remote_argv);
    g_object_unref(app);
    return 0;
  }

  webcache::clear_webview_cache();

  auto context = build_context_on_config_thread();
  if (!context) {
    g_object_unref(app);
    return fail(context.error());
  }

  auto shell = std::make_unique<Shell>();
  shell->app = app;
  shell->context = std::move(*context);
  updater::configure_updater(shell->context.updater);
  shell->extra_user_script = extra_script_storage();
  shell->call_recorder = call_recorder_storage();
  shell->events = std::make_unique<ShellEventSink>(*shell);
  AppHandle handle(*shell->events);
  handle.set_version(shell->context.identity.version.text);
  shell->dispatcher = std::make_unique<Dispatcher>(production_command_table(), handle);
  shell->web_context = make_web_context(shell->context);

  g_signal_connect(app, "activate", G_CALLBACK(on_activate), shell.get());
  char* run_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, run_argv);

  bool restart = shell->restart_requested;
  if (restart) {
    // Leave the session bus first, so the new process becomes the primary.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
    }
    log::info(target, "starting again");
    log::shutdown();
    // After an update the running file is gone: start the installed one.
    auto installed = updater::installed_program();
    std::string program = installed ? installed->string() : std::string("/proc/self/exe");
    // The new process starts with the user's own mask, as this one did.
    with_user_file_mask([&] { return execv(program.c_str(), argv); });
    return fail(fmt::format("error while running ZEFT Software: the restart failed: {}", std::strerror(errno)));
  }
  // Tasks still running end with the process; nothing waits for them.
  (void)shell.release();
  return status;
}

}  // namespace zeft
