#pragma once
// The shell's windows: each a GTK window holding one webview that shows our
// own pages, with the bridge to the dispatcher and the shell's own commands.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/event_sink.hpp"
#include "shell/probe.hpp"

namespace zeft::shell {

struct ShellWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  bool fullscreen = false;
  bool close_guard = false;  // a close request goes to the page instead of closing
  std::string base_title;    // the configured title, shown while the page has none
};

struct Shell;

// Events to every window's page, from any thread (delivered on the main loop,
// in the order emitted).
class ShellEventSink final : public EventSink {
 public:
  explicit ShellEventSink(Shell& shell) : shell_(shell) {}
  std::expected<void, std::string> emit(std::string_view name, const Json& payload) override;

 private:
  Shell& shell_;
};

struct Shell {
  GtkApplication* app = nullptr;
  config::AppContext context;
  WebKitWebContext* web_context = nullptr;
  std::unique_ptr<ShellEventSink> events;
  std::unique_ptr<Dispatcher> dispatcher;
  std::map<std::string, std::unique_ptr<ShellWindow>> windows;  // by label
  bool started = false;
  bool restart_requested = false;
  std::string extra_user_script;  // test builds only (zeft_shell_probe)
  CallRecorder call_recorder;     // test builds only (zeft_shell_probe)
};

// Runs `fn` on the main loop: at once when called there, else queued in order.
void on_main_thread(std::function<void()> fn);

// The web context every window shares: data under the application data
// folder, the disk cache at ~/.cache/<identifier>/WebKitCache.
WebKitWebContext* make_web_context(const config::AppContext& context);

// Creates a configured window with its webview and loads its page.
ShellWindow* create_window(Shell& shell, const config::WindowConfig& config);

// The window with this label, or nullptr.
ShellWindow* find_window(Shell& shell, std::string_view label);

}  // namespace zeft::shell
