/*
 * Runs the program's one GTK window, the WebKit view inside it and the tray icon. GtkShell::create
 * registers the page scheme and the command channel, builds the view and window and starts the
 * page load; run_when_ready queues the rest of start-up, and run turns the event loop until the
 * window is destroyed, start-up fails or exit is called. A command from the page enters at
 * on_script_message, goes to app::handle_page_message and comes back through Parts::answer. The
 * state they share lives in Parts, whose window and view pointers become null on destruction, and
 * GTK and WebKit are to be used from the loop's thread only.
 */
#include "shell/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_hooks.h"
#include "app/page_bridge.h"
#include "app/tray_menu.h"
#include "app/window_operations.h"
#include "build_settings.h"
#include "shell/tray_images.h"
#include "shell/tray_indicator.h"

namespace sorvanelle::shell {
namespace {

using Json = nlohmann::ordered_json;

// Runs `job` on the event loop's thread, soon; from any thread.
void post_to_loop(std::function<void()> job) {
  // GLib's callback carries a single pointer, so the job is moved to the heap. The destroy notify
  // deletes it once the source is removed, after the job has run or if the source is dropped
  // without running.
  auto* owned = new std::function<void()>(std::move(job));
  // Default priority puts the job level with ordinary events; GLib's usual idle priority would
  // make it wait behind redraws.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removes the source after one run; otherwise the same job would run again on each turn of
        // the loop.
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The page's answer, kept until the command has one. WebKit lets the reply be
// answered later from the loop's thread; the context that made the message's
// value makes the answer's value.
struct PendingReply {
  // Both pointers are owned references, taken in on_script_message and released in answer, because
  // the command may finish long after the signal handler has returned.
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  // Used in test reports only; stays empty when the message could not be read.
  std::string command;
};

}  // namespace

// The state behind GtkShell, passed to GTK, WebKit and GLib callbacks as a raw pointer. It sits on
// the heap behind parts_, so its address stays the same when the shell's unique_ptr is moved, and
// it has to outlive the callbacks that hold it.
struct GtkShell::Parts : app::WindowControl {
  GtkShell* owner = nullptr;
  // Borrowed, like dispatch, test_options and updater: only addresses are stored, so the objects
  // must outlive the shell.
  const app::AppContext* context = nullptr;
  DispatchContext* dispatch = nullptr;
  PageSource page_source;
  const test_hooks::Options* test_options = nullptr;
  UpdaterOperations* updater = nullptr;
  // Starts as the constructing thread and is set again by run. Compared with the current thread to
  // decide whether GTK may be called directly or through post_to_loop.
  std::thread::id loop_thread = std::this_thread::get_id();

  // Null before create builds the window and again after on_destroy, so each window operation
  // checks it first.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // The size last pinned, in logical pixels; center computes from it rather than asking GTK.
  int width = 0;
  int height = 0;
  TrayIndicator tray;
  std::function<Result<void, std::string>()> setup;
  int exit_status = 0;
  bool exit_requested = false;

  // Reports one event to the test hooks; without test options the record is dropped, so callers
  // need no check of their own.
  void note(Json record) {
    if (test_options != nullptr) test_hooks::report(*test_options, record);
  }

  // Needs a window: create calls it just after making one, and set_size checks first. The size is
  // stored before the hints are set, so center works with the new size at once.
  void pin_size(int new_width, int new_height) {
    width = new_width;
    height = new_height;
    // Not gtk_window_set_resizable(FALSE): GTK would then size the window to
    // the page's height. Equal minimum and maximum keep it at this size while
    // the user still cannot drag it larger or smaller.
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(
        GTK_WINDOW(window), nullptr, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    // The hints bound the size, and this asks for it explicitly, so a window that is already open
    // also changes to the new size.
    gtk_window_resize(GTK_WINDOW(window), width, height);
  }

  // WindowControl: the window operations the page may call.
  app::WindowState state() override {
    app::WindowState s;
    // With the window gone the caller gets a default-constructed state, not an error.
    if (window == nullptr) return s;
    GtkWindow* w = GTK_WINDOW(window);
    // The GdkWindow exists only once the widget is realised. A window that was never shown may
    // have none, and its flags then count as 0: neither minimized nor fullscreen.
    GdkWindow* surface = gtk_widget_get_window(window);
    const GdkWindowState flags =
        surface != nullptr ? gdk_window_get_state(surface) : static_cast<GdkWindowState>(0);
    s.visible = gtk_widget_get_visible(window);
    s.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.maximized = gtk_window_is_maximized(w);
    s.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.focused = gtk_window_is_active(w);
    s.decorated = gtk_window_get_decorated(w);
    // The user cannot resize it, whatever GTK's own flag says (see pin_size).
    s.resizable = false;
    const char* title = gtk_window_get_title(w);
    s.title = title != nullptr ? title : "";
    s.scale_factor = gtk_widget_get_scale_factor(window);
    int logical_width = 0;
    int logical_height = 0;
    gtk_window_get_size(w, &logical_width, &logical_height);
    const int scale = gtk_widget_get_scale_factor(window);
    // GTK answers in logical pixels and the page is given physical ones: 400 by 600 at scale 2 is
    // reported as 800 by 1200. Outer and inner sizes are set equal.
    s.inner_width = s.outer_width = logical_width * scale;
    s.inner_height = s.outer_height = logical_height * scale;
    return s;
  }
  void show() override {
    if (window == nullptr) return;
    gtk_widget_show(window);
    note({{"event", "window-shown"}});
  }
  void close() override {
    // The same road as the user closing it: close request, then destruction.
    if (window != nullptr) gtk_window_close(GTK_WINDOW(window));
  }
  void minimize() override {
    if (window != nullptr) gtk_window_iconify(GTK_WINDOW(window));
  }
  void toggle_maximize() override {
    if (window == nullptr) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window))) {
      gtk_window_unmaximize(GTK_WINDOW(window));
    } else {
      gtk_window_maximize(GTK_WINDOW(window));
    }
  }
  void center() override {
    if (window == nullptr) return;
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* surface = gtk_widget_get_window(window);
    // Prefers the monitor the window is on; before it is realised the primary one is used, then
    // the first. With no monitor at all the window stays where it is.
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                             : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // Half of the spare room goes on each side, within the area left free by panels. For a 400 by
    // 600 window in a work area at (0, 27) of 1920 by 1053, x is 0 + 1520 / 2 = 760 and y is 27 +
    // 453 / 2 = 253, as integer division drops the half.
    gtk_window_move(GTK_WINDOW(window), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
  }
  void set_size(int new_width, int new_height) override {
    if (window != nullptr) pin_size(new_width, new_height);
  }

  // --- page serving ---
  static void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request outside the page's origin, or one without a URI or path, gets a plain 404 and
    // never reaches serve_page_file.
    PageResponse response = uri != nullptr && path != nullptr && is_page_origin(uri)
                                ? serve_page_file(*parts->context, path, parts->page_source)
                                : PageResponse{404, "text/plain", "not found", std::nullopt};
    // g_bytes_new copies the body, so the stream stays valid after response goes out of scope
    // while WebKit is still reading.
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, response.status, nullptr);
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
    if (response.content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  response.content_security_policy->c_str());
    }
    // Takes the headers.
    webkit_uri_scheme_response_set_http_headers(answer, headers);
    webkit_uri_scheme_request_finish_with_response(request, answer);
    // WebKit holds its own references by now; these three calls give up the ones made in this
    // function.
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Only the page's own origin is loaded; every other navigation and every
  // new window is refused, so no other site ever reaches the command channel.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    // Must come before the cast below: a response decision is not a navigation decision. FALSE
    // leaves it to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The type is tested as well as the address, so a new-window request is refused even when it
    // points at the page's own origin.
    const bool allowed = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
                         is_page_origin(uri);
    if (allowed) return FALSE;
    parts->note({{"event", "navigation-refused"}, {"uri", uri != nullptr ? uri : ""}});
    webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit that the decision has been made here; FALSE would pass it on to the
    // default handler.
    return TRUE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no new windows
  }

  // The page asks for nothing the system guards (location, camera, notices).
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    // Earlier load stages are ignored, and a load that finishes after the window is destroyed has
    // no widget left to describe.
    if (event != WEBKIT_LOAD_FINISHED || parts->window == nullptr) return;
    const char* uri = webkit_web_view_get_uri(view);
    parts->note({{"event", "page-loaded"},
                 {"uri", uri != nullptr ? uri : ""},
                 {"visible", gtk_widget_get_visible(parts->window) != FALSE},
                 {"mapped", gtk_widget_get_mapped(parts->window) != FALSE}});
  }

  // A crashed page process leaves the native side as it was; load the page anew.
  static gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                            gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    parts->note({{"event", "page-process-ended"}});
    // Goes back to the start page, not to the address shown when the process ended.
    webkit_web_view_load_uri(view, page_start_uri(*parts->context).c_str());
    return FALSE;
  }

  // --- command channel ---
  void answer(PendingReply* pending, bool ok, const std::string& text) {
    // Completes one command: replies to the page, drops both references and deletes pending. It
    // must run exactly once for each PendingReply, on the loop's thread; a second call would use
    // freed memory.
    note({{"event", "reply"}, {"command", pending->command}, {"ok", ok}, {"text", text}});
    if (ok) {
      // With its length: the text reaches the page whole.
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(pending->js, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    } else {
      // WebKit takes an error only as NUL-terminated text.
      const std::string whole = app::without_nul(text);
      webkit_script_message_reply_return_error_message(pending->reply, whole.c_str());
    }
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->js);
    delete pending;
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    // WebKit owns the reply and the context only for the length of this signal, so each gets an
    // extra reference that answer later releases.
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), ""};
    if (!jsc_value_is_string(value)) {
      // The message is answered even when it is malformed; without a reply the page's promise
      // would stay pending. TRUE from this handler tells WebKit that the reply is taken care of
      // here.
      parts->answer(pending, false, "invalid message: expected the text of a JSON object");
      return TRUE;
    }
    char* raw = jsc_value_to_string(value);
    const std::string text = raw != nullptr ? raw : "";
    g_free(raw);
    // Parsed here only to name the command in reports and to spot test calls. A text that cannot
    // be read still goes on to handle_page_message, which is given the raw text.
    const auto message = app::read_page_message(text);
    if (message) pending->command = message->command;

    // The web view does not say which frame posted; the policy above keeps
    // every frame at the page's origin, and the loaded page is what counts.
    const char* page_uri = parts->view != nullptr ? webkit_web_view_get_uri(parts->view) : nullptr;
    // A missing view or address counts as Remote, so Local is given only when the loaded page is
    // known to be at the page's origin.
    const app::Origin origin =
        page_uri != nullptr && is_page_origin(page_uri) ? app::Origin::Local : app::Origin::Remote;

    // Calls meant for the test hooks are answered on the spot and never reach handle_page_message.
    // Without test options such a name is treated like any other command.
    if (message && parts->test_options != nullptr && test_hooks::is_test_call(message->command)) {
      const test_hooks::Targets targets{
          reinterpret_cast<NativeWindow*>(parts->window), [parts](std::string_view item_id) {
            app::handle_tray_menu_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                                        item_id);
          }};
      auto result =
          test_hooks::run_test_call(*parts->test_options, targets, message->command, message->args);
      parts->answer(pending, bool(result), result ? result->dump() : result.error());
      return TRUE;
    }

    const std::thread::id loop_thread = parts->loop_thread;
    // May be called from any thread, but only once, because answer frees pending. On the loop's
    // thread the reply goes out at once, possibly before handle_page_message has returned; from a
    // worker thread it is queued for the loop. It holds parts as a raw pointer, so the shell must
    // still exist when the answer arrives.
    app::PageReply on_answer = [parts, pending, loop_thread](bool ok, std::string answer_text) {
      if (std::this_thread::get_id() == loop_thread) {
        parts->answer(pending, ok, answer_text);
        return;
      }
      post_to_loop([parts, pending, ok, answer_text = std::move(answer_text)] {
        parts->answer(pending, ok, answer_text);
      });
    };
    app::BridgeTargets targets{*parts->context, *parts, *parts->dispatch, parts->updater};
    app::handle_page_message(targets, text, origin, std::move(on_answer));
    return TRUE;
  }

  // --- window events ---
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    // Runs while window and view are still set, so the handler can still act on the window; the
    // Destroyed event follows from on_destroy.
    auto* parts = static_cast<Parts*>(data);
    app::handle_window_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                             parts->context->window.label, app::WindowEvent::CloseRequested);
    return FALSE;  // the close goes on: GTK destroys the window
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    // Cleared before the event is sent, so that a handler calling back into the shell finds no
    // window instead of a widget being torn down.
    parts->window = nullptr;
    parts->view = nullptr;
    parts->note({{"event", "window-destroyed"}});
    app::handle_window_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                             parts->context->window.label, app::WindowEvent::Destroyed);
    // No window is left, and nothing keeps the program alive without one:
    // the program ends with the status it has (0 unless an exit said else).
    gtk_main_quit();
  }
};

GtkShell::GtkShell() : parts_(std::make_unique<Parts>()) {}
GtkShell::~GtkShell() = default;

Result<std::unique_ptr<GtkShell>, std::string> GtkShell::create(ShellSetup setup) {
  std::unique_ptr<GtkShell> shell(new GtkShell());
  Parts& parts = *shell->parts_;
  // The shell's address is final here: returning the unique_ptr moves only the pointer, so owner
  // and the &parts given to the handlers stay valid.
  parts.owner = shell.get();
  parts.context = &setup.context;
  parts.dispatch = &setup.dispatch;
  parts.page_source = std::move(setup.page_source);
  parts.test_options = setup.test_options;
  parts.updater = setup.updater;
  const app::WindowConfig& config = setup.context.window;

  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, std::string(kPageScheme).c_str(),
                                         Parts::on_page_request, &parts, nullptr);
  // A secure context, as the page would have at an https origin.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(web_context), std::string(kPageScheme).c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string signal =
      std::string("script-message-with-reply-received::") + app::kMessageHandlerName;
  // Connected before the handler is registered, so no message can arrive with nobody listening.
  // The part after "::" limits the signal to this one handler name.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(Parts::on_script_message), &parts);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, app::kMessageHandlerName, nullptr)) {
    g_object_unref(content);
    return fail(std::string("cannot open the page's command channel"));
  }

  // Test builds under WebKitWebDriver: the driver's session gets this view.
  const bool driven = setup.test_options != nullptr && setup.test_options->automation;
  // These properties can be set only during construction, hence g_object_new with all three at
  // once. The new widget's reference is floating until gtk_container_add below takes it.
  GtkWidget* view_widget = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                   content, "is-controlled-by-automation", driven ? TRUE : FALSE, nullptr));
  // The view now keeps the content manager alive by itself.
  g_object_unref(content);
  parts.view = WEBKIT_WEB_VIEW(view_widget);
  // Automation has to be allowed before the first page load at the end of create. The callback
  // runs later and goes through close, which does nothing once the window is gone.
  if (driven) {
    test_hooks::allow_automation(*setup.test_options,
                                 reinterpret_cast<NativeWebContext*>(web_context),
                                 reinterpret_cast<NativeWebView*>(parts.view),
                                 setup.context.identity, [&parts] { parts.close(); });
  }
  WebKitSettings* settings = webkit_web_view_get_settings(parts.view);
  webkit_settings_set_enable_developer_extras(settings, build::kTestBuild);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                              setup.test_options != nullptr);
  // Connected before the first load starts, so the policy covers that load too.
  g_signal_connect(parts.view, "decide-policy", G_CALLBACK(Parts::on_decide_policy), &parts);
  g_signal_connect(parts.view, "create", G_CALLBACK(Parts::on_create), &parts);
  g_signal_connect(parts.view, "permission-request", G_CALLBACK(Parts::on_permission_request),
                   &parts);
  g_signal_connect(parts.view, "load-changed", G_CALLBACK(Parts::on_load_changed), &parts);
  g_signal_connect(parts.view, "web-process-terminated",
                   G_CALLBACK(Parts::on_web_process_terminated), &parts);

  parts.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(parts.window), config.title.c_str());
  // The page draws its own title bar.
  gtk_window_set_decorated(GTK_WINDOW(parts.window), config.decorations);
  gtk_window_set_default_size(GTK_WINDOW(parts.window), config.width, config.height);
  parts.pin_size(config.width, config.height);
  // If the image cannot be decoded the window simply gets no icon. Pixels are RGBA at 8 bits a
  // channel, so a row takes width * 4 bytes: 128 for an icon 32 pixels wide.
  if (auto icon = decode_tray_image(app::TrayImage::Idle)) {
    // The pixbuf shares the pixels; the window keeps its own copy of the icon.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(icon->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                 icon->height, icon->width * 4, nullptr, nullptr);
    GdkPixbuf* copy = gdk_pixbuf_copy(pixbuf);
    gtk_window_set_icon(GTK_WINDOW(parts.window), copy);
    g_object_unref(copy);
    g_object_unref(pixbuf);
  }
  gtk_container_add(GTK_CONTAINER(parts.window), view_widget);
  // show calls gtk_widget_show on the window alone, which does not show its children, so the view
  // is made visible here in advance.
  gtk_widget_show(view_widget);
  g_signal_connect(parts.window, "delete-event", G_CALLBACK(Parts::on_delete), &parts);
  g_signal_connect(parts.window, "destroy", G_CALLBACK(Parts::on_destroy), &parts);
  // Created hidden: the page or the tray shows it.
  if (config.visible) gtk_widget_show(parts.window);
  parts.note({{"event", "window-created"},
              {"visible", gtk_widget_get_visible(parts.window) != FALSE},
              {"decorated", gtk_window_get_decorated(GTK_WINDOW(parts.window)) != FALSE}});

  // Comes last, when the scheme, the channel and the handlers are all in place. The load itself
  // proceeds once the loop runs.
  webkit_web_view_load_uri(parts.view, page_start_uri(setup.context).c_str());
  return shell;
}

void GtkShell::run_when_ready(std::function<Result<void, std::string>()> setup) {
  // Stored in Parts because the callback runs only when the loop turns, after this method has
  // returned. The shell must still exist then.
  parts_->setup = std::move(setup);
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* parts = static_cast<Parts*>(data);
        auto done = parts->setup();
        // A failed set-up ends the program: the reason goes to stderr, and run returns 1 once the
        // loop stops.
        if (!done) {
          std::fprintf(stderr, "error while running SorvanelleVPN: %s\n", done.error().c_str());
          std::fflush(stderr);
          parts->exit_requested = true;
          parts->exit_status = 1;
          gtk_main_quit();
        } else {
          parts->note({{"event", "setup-done"}});
        }
        return G_SOURCE_REMOVE;
      },
      parts_.get(), nullptr);
}

int GtkShell::run() {
  // The thread that runs the loop is the one that counts, even if the shell was constructed on
  // another.
  parts_->loop_thread = std::this_thread::get_id();
  gtk_main();
  return parts_->exit_status;
}

void GtkShell::refresh_tray(bool connected) {
  App& app = parts_->dispatch->app;
  // Callable from any thread. Off the loop's thread the refresh is queued and this returns before
  // it has happened, so the shell and the app must outlive the queued job.
  if (std::this_thread::get_id() == parts_->loop_thread) {
    app::refresh_tray_menu(app, *this, connected);
    return;
  }
  post_to_loop([this, &app, connected] { app::refresh_tray_menu(app, *this, connected); });
}

Result<void, std::string> GtkShell::build_tray(const app::TrayLabels& labels) {
  Parts& parts = *parts_;
  // Each chosen item is reported and then handled by handle_tray_menu_event, the same function the
  // test hooks call to imitate a click.
  return parts.tray.build(labels, [&parts](std::string_view item_id) {
    parts.note({{"event", "tray-item"}, {"id", std::string(item_id)}});
    app::handle_tray_menu_event(parts.dispatch->app, parts.dispatch->state, *parts.owner, item_id);
  });
}

bool GtkShell::has_tray_icon() {
  return parts_->tray.has_icon();
}

Result<void, std::string> GtkShell::set_tray_image(app::TrayImage image) {
  return parts_->tray.set_image(image);
}

bool GtkShell::has_tray_items() {
  return parts_->tray.has_items();
}

Result<void, std::string> GtkShell::set_tray_item_label(std::string_view item_id,
                                                        std::string_view label) {
  return parts_->tray.set_label(item_id, label);
}

bool GtkShell::has_main_window() {
  return parts_->window != nullptr;
}

Result<void, std::string> GtkShell::show_main_window() {
  // Fails where the page's own show would silently do nothing, so the caller learns that the
  // window is gone.
  if (parts_->window == nullptr) return fail(std::string("the window is gone"));
  parts_->show();
  return {};
}

Result<void, std::string> GtkShell::focus_main_window() {
  if (parts_->window == nullptr) return fail(std::string("the window is gone"));
  // Presenting also shows a hidden window and restores a minimized one.
  gtk_window_present(GTK_WINDOW(parts_->window));
  return {};
}

Result<void, std::string> GtkShell::hide_window(std::string_view label) {
  // Only the configured window's label is accepted; an unknown label and a destroyed window give
  // the same error. Hiding keeps the window and its page alive, so show_main_window can bring them
  // back.
  if (label != parts_->context->window.label || parts_->window == nullptr) {
    return fail("no window " + std::string(label));
  }
  gtk_widget_hide(parts_->window);
  return {};
}

Result<void, std::string> GtkShell::emit_to_page(std::string_view event) {
  if (parts_->view == nullptr) return fail(std::string("the page is gone"));
  const std::string script = app::page_event_script(event);
  // Sent without a completion callback: success means the script was handed to WebKit, not that
  // the page ran it.
  webkit_web_view_evaluate_javascript(parts_->view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

void GtkShell::exit(int status) {
  parts_->exit_requested = true;
  // Set before the loop is told to stop, since run returns this value as soon as gtk_main does.
  // The window is not closed here, so this call sends no CloseRequested or Destroyed event itself.
  parts_->exit_status = status;
  gtk_main_quit();
}

}  // namespace sorvanelle::shell
