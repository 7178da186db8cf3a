/*
 * Hosts the page in GTK windows and carries calls and events between it and the program. A call
 * arrives in on_script_message, is checked against the permissions, and goes to run_shell_command
 * or to the dispatcher; its answer returns through a Responder as one string. Events go the other
 * way, from ShellEventSink::emit through raise_event into each window's page. The windows live in
 * shell.windows, which on_destroy empties again, and other threads reach it by way of
 * on_main_thread. make_web_context has to run before create_window, which builds each web view on
 * that context.
 */
#include "shell/shell_window.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "config/local_gateway.hpp"
#include "lib/directories.hpp"
#include "lib/json_text.hpp"
#include "lib/log.hpp"
#include "lib/permissions.hpp"
#include "lib/render_node.hpp"
#include "shell/bridge_script.hpp"
#include "shell/page_print.hpp"
#include "shell/page_reply.hpp"
#include "shell/uri_scheme.hpp"

namespace zeft::shell {

namespace {

// The log target of the shell's own lines; what the page logs through "log|log" goes to "webview"
// targets instead.
constexpr std::string_view target = "zeft_cutter_lib";

// --- main loop -------------------------------------------------------------

gboolean run_queued(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Keeps the callback to one run: GLib calls it again for as long as it returns TRUE.
  return G_SOURCE_REMOVE;
}

// GLib calls this after the run, and also when a queued callback is discarded without having run,
// so the function object is freed either way.
void drop_queued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// --- answers to the page ---------------------------------------------------

// The script context the answers are made in: the shell's own, alive for the
// whole run (the context of a received message ends with its handler).
JSCContext* answer_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

// A one-shot reply of the message handler, safe to complete and to let go of
// from any thread: WebKit's reply object is answered and released on the main
// loop only (page_reply).
Responder responder_for(WebKitScriptMessageReply* reply) {
  // Our own reference keeps the reply open past the handler: WebKit answers
  // undefined by itself once the last reference goes.
  webkit_script_message_reply_ref(reply);
  // The lambdas capture nothing, which lets them convert to PageReply's plain function pointers;
  // the reply object reaches them as r.
  return responder_for_reply(PageReply{
      reply,
      [](void* r, const Answer& answer) {
        // A rejection travels like a result: ok is written into the text, and WebKit's separate
        // error reply is not used.
        std::string text = wrapped_answer(answer.ok, answer.json);
        JSCValue* value = jsc_value_new_string(answer_context(), text.c_str());
        webkit_script_message_reply_return_value(static_cast<WebKitScriptMessageReply*>(r), value);
        g_object_unref(value);
      },
      [](void* r) { webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(r)); },
  });
}

// --- the shell's own commands ----------------------------------------------

spdlog::level::level_enum webview_level(std::uint64_t level) {
  // run_shell_command has already limited the level to 1 to 5, so the default case stands for 5
  // there; a 3, for example, logs as info.
  switch (level) {
    case 1: return spdlog::level::trace;
    case 2: return spdlog::level::debug;
    case 3: return spdlog::level::info;
    case 4: return spdlog::level::warn;
    default: return spdlog::level::err;
  }
}

// Runs the event's script in the window's page without waiting for it: no callback is given, so a
// script that fails goes unreported here. The payload must already be JSON text, as the "null"
// from on_delete is.
void raise_event(ShellWindow& w, std::string_view name, std::string_view payload_json) {
  std::string script = event_script(name, payload_json);
  webkit_web_view_evaluate_javascript(w.webview, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- printing ------------------------------------------------------------------

// One print of the page, from the dialog to WebKit's end of it.
struct PagePrint {
  // A copy, because the print can outlast the message handler that print_page's own reference came
  // from.
  Responder responder;
  std::string error;  // WebKit's reason, when it says the print failed
};

// The file a print to GTK's own file printer writes, or nothing for a printer.
std::string print_output_file(WebKitPrintOperation* op) {
  // The settings stay the operation's own, so they are not released here.
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(op);
  if (settings == nullptr) return {};
  const char* printer = gtk_print_settings_get_printer(settings);
  const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  if (printer == nullptr || uri == nullptr) return {};
  std::string_view name(printer);
  // GTK translates the name of its file printer, so both the English name and the one in the
  // current language are accepted. An output URI alone is not enough: with another printer's name
  // the result is empty, and print_outcome then looks for no file.
  if (name != "Print to File" && name != g_dgettext("gtk30", "Print to File")) return {};
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  std::string out = path != nullptr ? path : uri;
  g_free(path);
  return out;
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<PagePrint*>(data)->error =
      error != nullptr && error->message != nullptr && error->message[0] != '\0' ? error->message
                                                                                : "the print system gave no reason";
}

// Ends a print that print_page started: takes over its PagePrint, gets the verdict from
// print_outcome and answers the page. The signals are disconnected because they carry a pointer to
// the PagePrint, which is freed on return.
void on_print_finished(WebKitPrintOperation* op, gpointer data) {
  std::unique_ptr<PagePrint> print(static_cast<PagePrint*>(data));
  g_signal_handlers_disconnect_by_data(op, data);
  auto outcome = print_outcome(PrintEnd{print->error, print_output_file(op)});
  if (outcome) {
    print->responder.resolve(*outcome);
  } else {
    log::warn(target, "{}", outcome.error());
    print->responder.reject(Json(outcome.error()));
  }
  // The reference taken when the print began goes once this signal is over.
  g_idle_add(
      [](gpointer o) {
        g_object_unref(o);
        return G_SOURCE_REMOVE;
      },
      op);
}

// The page printed through WebKit's print dialog: answered "cancelled" at once
// when the dialog was cancelled; otherwise once WebKit has finished the print,
// "printed" or the rejection of a failed print (page_print).
void print_page(ShellWindow& w, const Responder& responder) {
  // The operation begins with one reference, given back either in the cancel branch or by the idle
  // callback of on_print_finished. The PagePrint is likewise freed in one of those two places.
  WebKitPrintOperation* op = webkit_print_operation_new(w.webview);
  auto* print = new PagePrint{responder, {}};
  g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), print);
  g_signal_connect(op, "finished", G_CALLBACK(on_print_finished), print);
  // Blocks until the user has answered the dialog, while the main loop keeps running inside it.
  // The handlers are connected beforehand so that an early signal is not missed.
  if (webkit_print_operation_run_dialog(op, w.window) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    // The handlers have to go before the PagePrint they point to is deleted.
    g_signal_handlers_disconnect_by_data(op, print);
    delete print;
    g_object_unref(op);
    responder.resolve("cancelled");
  }
  // Printing goes on; "finished" answers and lets go of the operation.
}

// Answers one shell command ("group|command") called from window `w`.
void run_shell_command(Shell& shell, ShellWindow& w, const std::string& name, const Arguments& args,
                       const Responder& responder) {
  auto refuse = [&](const std::string& text) { responder.reject(Json(text)); };
  if (name == "log|log") {
    auto level = args.unsigned_integer("level");
    if (!level) return refuse(level.error());
    // Checked here because webview_level would quietly turn a 0 or a 6 into an error level.
    if (*level < 1 || *level > 5) {
      return refuse(invalid_args_text("level", name,
                                      fmt::format("invalid value: integer `{}`, expected a level from 1 (trace) to 5 (error)",
                                                  *level)));
    }
    auto message = args.text("message");
    if (!message) return refuse(message.error());
    auto location = args.optional_text("location");
    if (!location) return refuse(location.error());
    // Gives each place in the page its own log target: a location "main.js:10" logs under
    // "webview:main.js:10", and a call without one under "webview".
    std::string where = *location ? "webview:" + **location : std::string("webview");
    // The message is passed as an argument, not as the format, so braces in the page's text are
    // printed as they stand.
    log::target(where)->log(webview_level(*level), "{}", *message);
    return responder.resolve(nullptr);
  }
  // This is the state last reported to on_window_state, so it can lag a moment behind a
  // window|set_fullscreen that was just answered.
  if (name == "window|is_fullscreen") return responder.resolve(w.fullscreen);
  if (name == "window|set_fullscreen") {
    auto on = args.boolean("fullscreen");
    if (!on) return refuse(on.error());
    if (*on) {
      gtk_window_fullscreen(w.window);
    } else {
      gtk_window_unfullscreen(w.window);
    }
    return responder.resolve(nullptr);
  }
  if (name == "window|minimize") {
    gtk_window_iconify(w.window);
    return responder.resolve(nullptr);
  }
  if (name == "window|close") {
    // Answered before the close is asked for, while the page is still there to hear it. The
    // request passes through on_delete, so a close guard can still hold the window open.
    responder.resolve(nullptr);
    gtk_window_close(w.window);  // a close request, as from the title bar
    return;
  }
  if (name == "window|destroy") {
    responder.resolve(nullptr);
    // Destroying a window sends no delete-event, so this closes it even with the guard on. The
    // extra reference keeps the widget valid until the callback is done with it. On the main
    // thread the callback runs at once, and on_destroy then frees the ShellWindow, so w must not
    // be used after this point.
    auto* window = GTK_WIDGET(g_object_ref(w.window));
    on_main_thread([window] {
      gtk_widget_destroy(window);
      g_object_unref(window);
    });
    return;
  }
  if (name == "window|close_guard") {
    auto on = args.boolean("on");
    if (!on) return refuse(on.error());
    // Read by on_delete: while it is set, a close request becomes an event for the page instead of
    // closing the window.
    w.close_guard = *on;
    return responder.resolve(nullptr);
  }
  if (name == "webview|print") return print_page(w, responder);
  if (name == "process|restart") {
    // The page gets no answer: the program ends its event loop and starts again.
    log::info(target, "restarting at the user interface's request");
    shell.restart_requested = true;
    g_application_quit(G_APPLICATION(shell.app));
    return;
  }
  // Shell commands without GTK work of their own (the updater's, for example)
  // are rows of the command table like any other command.
  shell.dispatcher->invoke(Invocation{name, args, responder});
}

// --- the bridge --------------------------------------------------------------

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  // Takes one message from the page. The responder is made first so that the refusals below can
  // answer through it. Returning TRUE tells WebKit that the message is handled, even when the
  // answer comes later from another thread.
  auto* w = static_cast<ShellWindow*>(data);
  Shell& shell = *static_cast<Shell*>(g_object_get_data(G_OBJECT(w->window), "zeft-shell"));
  Responder responder = responder_for(reply);

  char* raw = jsc_value_to_string(message);
  // A null string is read as an empty message, because a string_view must not be built from a null
  // pointer.
  auto call = parse_bridge_message(raw ? std::string_view(raw) : std::string_view());
  g_free(raw);
  if (!call) {
    responder.reject(Json(call.error()));
    return TRUE;
  }
  std::string name = std::move(call->name);
  Json args = std::move(call->args);

  const char* uri = webkit_web_view_get_uri(w->webview);
  // The content kind comes from the address the web view is showing, not from anything in the
  // message; without an address it counts as remote.
  auto content = uri && is_own_page(uri) ? config::ContentKind::local : config::ContentKind::remote;
  // Stands ahead of both routes below, so shell commands and program commands pass the same check.
  if (!permission_allows(shell.context.permissions, name, w->label, content)) {
    log::warn(target, "refused {} from window {} showing {}: not allowed", name, w->label, uri ? uri : "nothing");
    responder.reject(Json(not_allowed_text(name)));
    return TRUE;
  }
  // The bar marks the shell's form of name: "window|close" goes to run_shell_command, while a name
  // without a bar goes straight to the dispatcher.
  if (name.find('|') != std::string::npos) {
    run_shell_command(shell, *w, name, Arguments(name, std::move(args)), responder);
  } else {
    // The recorder has to come first, because the next line moves args away.
    if (shell.call_recorder) shell.call_recorder(name, args);
    shell.dispatcher->invoke(Invocation{name, Arguments(name, std::move(args)), responder});
  }
  return TRUE;
}

// --- navigation ------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Has to come before the cast below: a response decision is not a navigation decision and
  // carries no navigation action. FALSE leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Only a navigation within the window passes. A request for a new window is refused even when it
  // is for one of our own pages.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_own_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Pages outside our own open only through the commands that own them.
  log::warn(target, "refused {} to {}: only this program's pages open in its window",
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "a new window" : "navigation",
            uri ? uri : "an unknown address");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null tells WebKit that no web view is made for the new window, so none opens.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The window's title follows the page's; a page without a title keeps the configured one.
void on_title_changed(WebKitWebView* webview, GParamSpec*, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  const gchar* page = webkit_web_view_get_title(webview);
  gtk_window_set_title(w->window, page != nullptr && page[0] != '\0' ? page : w->base_title.c_str());
}

// --- window events -----------------------------------------------------------

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  // FALSE lets GTK go on and destroy the window. With the guard on, TRUE stops that and the page
  // is told instead; it can then end the window itself through window|destroy.
  if (!w->close_guard) return FALSE;
  raise_event(*w, "zeft:close-requested", "null");
  return TRUE;
}

// Follows the state the windowing system reports, so the flag is also right when fullscreen was
// entered or left without window|set_fullscreen. The event covers other states too, hence the
// mask. FALSE lets further handlers see it.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

// Removes the window's entry from shell.windows, which frees its ShellWindow. The entry is found
// by widget, and a widget with no entry is passed over. The loop must stop after the erase, since
// that invalidates the iterator.
void on_destroy(GtkWidget* widget, gpointer) {
  Shell* shell = static_cast<Shell*>(g_object_get_data(G_OBJECT(widget), "zeft-shell"));
  for (auto it = shell->windows.begin(); it != shell->windows.end(); ++it) {
    if (GTK_WIDGET(it->second->window) == widget) {
      shell->windows.erase(it);
      break;
    }
  }
}

}  // namespace

// Runs fn on the thread of the default main loop. Called from that thread while it owns the loop,
// fn runs before this returns; from another thread it is queued and this returns at once. Code
// that calls it must therefore be right with either order. The heap copy belongs to GLib until
// drop_queued deletes it.
void on_main_thread(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(fn)),
                             drop_queued);
}

// Callable from any thread: the payload is turned into text here, so the caller's Json need not
// outlive the call, and the windows are walked on the main loop only. Bytes that are not valid
// UTF-8 are replaced instead of making dump throw. Success means the event was handed over, not
// that a page received it. The Shell must outlive events still queued.
std::expected<void, std::string> ShellEventSink::emit(std::string_view name, const Json& payload) {
  std::string event(name);
  std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  Shell* shell = &shell_;
  on_main_thread([shell, event = std::move(event), json = std::move(json)] {
    for (auto& [label, w] : shell->windows) raise_event(*w, event, json);
  });
  return {};
}

// Builds the context the web views share, with the page's storage and cache in the program's own
// folders and the page's URI scheme registered on it. The caller owns the reference returned.
WebKitWebContext* make_web_context(const config::AppContext& context) {
  namespace fs = std::filesystem;
  const std::string& id = context.identity.app_identifier;
  auto cache_folder = zeft::cache_dir();
  // Without a cache folder of the program's own, the user's cache folder with the application
  // identifier beneath it is used.
  std::string cache = cache_folder ? cache_folder->string() : (fs::path(g_get_user_cache_dir()) / id).string();
  std::string data;
  if (auto d = zeft::data_dir()) {
    data = (*d / "webview").string();
  } else {
    log::warn(target, "no application data folder ({}); the page's storage lives in the cache folder", d.error());
    data = (fs::path(cache) / "webview-data").string();
  }
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager.
  g_object_unref(manager);
  // The document viewer model keeps WebKit's caching, and so its memory use, at the smallest.
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_ui_scheme(web_context, context);
  return web_context;
}

// Gives null for an unknown label. The pointer still belongs to shell.windows and ends when the
// window is destroyed, so it should be looked up afresh instead of kept.
ShellWindow* find_window(Shell& shell, std::string_view label) {
  auto it = shell.windows.find(std::string(label));
  return it == shell.windows.end() ? nullptr : it->second.get();
}

// Builds a window and its web view from the configuration, starts loading the page and hands the
// record to shell.windows. The signal handlers receive the raw pointer w, which stays good because
// moving the unique_ptr into the map does not move the ShellWindow.
ShellWindow* create_window(Shell& shell, const config::WindowConfig& config) {
  auto owned = std::make_unique<ShellWindow>();
  ShellWindow* w = owned.get();
  w->label = config.label;
  w->base_title = config.title;

  GtkWidget* window = gtk_application_window_new(shell.app);
  w->window = GTK_WINDOW(window);
  // on_script_message and on_destroy find the Shell through this entry, so it has to be set before
  // either can run.
  g_object_set_data(G_OBJECT(window), "zeft-shell", &shell);
  gtk_window_set_title(w->window, config.title.c_str());
  gtk_window_set_default_size(w->window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  // The mask makes GTK read only the minimum size; the other fields of hints are ignored.
  gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (config.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(w->window, config.resizable);
  gtk_window_set_decorated(w->window, config.decorations);
  gtk_window_set_deletable(w->window, config.closable);
  gtk_window_set_keep_above(w->window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(w->window, config.skip_taskbar);
  gtk_window_set_accept_focus(w->window, true);
  gtk_window_set_focus_on_map(w->window, config.focused);

  // The bytes are not copied, so the icon data in shell.context has to outlive the pixbuf made
  // from it.
  GBytes* icon_bytes = g_bytes_new_static(shell.context.icon.rgba.data(), shell.context.icon.rgba.size());
  // Each pixel is four bytes of RGBA without padding between rows, so a row is width * 4 bytes:
  // 128 for a width of 32.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(icon_bytes, GDK_COLORSPACE_RGB, TRUE, 8, config::WindowIcon::width,
                                              config::WindowIcon::height, config::WindowIcon::width * 4);
  gtk_window_set_icon(w->window, icon);
  g_object_unref(icon);
  g_bytes_unref(icon_bytes);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge = bridge_script();
  // Injected at document start, so the bridge is in place before the page's own scripts run. It
  // goes into the top frame only; embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (!shell.context.local_gateway_url.empty()) {
    std::string gateway = config::local_gateway_script(shell.context.local_gateway_url);
    WebKitUserScript* local =
        webkit_user_script_new(gateway.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, local);
    webkit_user_script_unref(local);
  }
  if (!shell.extra_user_script.empty()) {
    // Runs at document end, unlike the scripts above, so it finds the page's document already
    // built.
    WebKitUserScript* extra =
        webkit_user_script_new(shell.extra_user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, extra);
    webkit_user_script_unref(extra);
  }
  std::string handler(message_handler_name);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  // The part after "::" must equal the registered handler name, or on_script_message would not be
  // called for its messages.
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), w);

  // The context and the content manager can be given only while the view is being built, so the
  // scripts and the handler are prepared first.
  w->webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", content, nullptr));
  // The view now holds its own reference.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(w->webview);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // Without a graphics processor the page is painted without accelerated
  // compositing: the software rasteriser's compositing delays the first frame
  // by seconds and draws nothing the page needs.
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  g_signal_connect(w->webview, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(w->webview, "create", G_CALLBACK(on_create), w);
  g_signal_connect(w->webview, "notify::title", G_CALLBACK(on_title_changed), w);
  if (!config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(w->webview));

  // The window takes ownership of the view, which is destroyed along with it.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->webview));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), w);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);

  std::string url = std::string(origin_prefix) + config.url;
  webkit_web_view_load_uri(w->webview, url.c_str());
  if (config.maximized) gtk_window_maximize(w->window);
  if (config.fullscreen) gtk_window_fullscreen(w->window);
  // Comes after the maximize and fullscreen requests, so the window first appears in the state
  // asked for.
  if (config.visible) gtk_widget_show_all(window);

  // Labels must be unique: a second window under the same label would replace the first one's
  // record and free it while its signal handlers still point there.
  shell.windows[w->label] = std::move(owned);
  return w;
}

}  // namespace zeft::shell
