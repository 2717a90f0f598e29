/*
 * Runs two top-level windows, a frameless one that hosts the web view and a hidden one that owns
 * the tray icon, and turns their messages into calls of the app's shared handlers. create() makes
 * the windows and the view, run_when_ready() queues the set-up, and run() keeps the loop going
 * until exit() asks it to stop. The window procedures and the page's callback reach one shared
 * Parts object through a raw pointer, so it has to outlive the loop. Page replies and tray
 * refreshes that start on another thread are carried to the loop's thread by post().
 */
#include "shell/win32/win32_shell.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_hooks.h"
#include "app/tray_menu.h"
#include "app/window_operations.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/tray_icons.h"

namespace sorvanelle::shell::win32 {
namespace {

using Json = nlohmann::ordered_json;

constexpr wchar_t kWindowClass[] = L"SorvanelleVPNWindow";
// From the WM_APP range, which Windows leaves to programs; the notification area sends it to the
// tray's window with the mouse message in lparam.
constexpr UINT kTrayCallback = WM_APP + 1;
constexpr UINT kTrayIconId = 1;

// The menu's command ids, in the menu's order.
constexpr UINT kShowCommand = 1;
constexpr UINT kToggleCommand = 2;
constexpr UINT kExitCommand = kTrayExitCommand;

std::wstring wide(std::string_view text) {
  return platform::win32::to_wide(text);
}

// Answers 0 for an unknown id. The real commands start at 1, so 0 can stand for "no such item";
// item_of() is the inverse and answers an empty text instead.
UINT command_of(std::string_view item_id) {
  if (item_id == "show") return kShowCommand;
  if (item_id == "toggle") return kToggleCommand;
  if (item_id == "exit") return kExitCommand;
  return 0;
}

const char* item_of(UINT command) {
  switch (command) {
    case kShowCommand:
      return "show";
    case kToggleCommand:
      return "toggle";
    case kExitCommand:
      return "exit";
  }
  return "";
}

// A text as the JSON string webview_return hands to the page: the page gets
// the text itself, every byte of it (a NUL travels as \u0000).
std::string json_string(const std::string& text) {
  // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
  return Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The state behind Win32Shell, and the window control that the page's operations are given. It
// lives on the heap at a fixed address: both windows keep that address in their user data, and the
// web view hands it back with each bound call.
struct Win32Shell::Parts : app::WindowControl {
  Win32Shell* owner = nullptr;
  const app::AppContext* context = nullptr;
  DispatchContext* dispatch = nullptr;
  const WebviewApi* api = nullptr;
  const TestSeams* seams = nullptr;
  app::PageSecrets secrets;
  // The constructing thread at first; run() sets it again to the thread that really runs the loop.
  std::thread::id loop_thread = std::this_thread::get_id();

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND window = nullptr;
  HWND tray_window = nullptr;
  WebviewHandle view = nullptr;
  // The id Windows assigns at run time to the "TaskbarCreated" message; 0 until it is registered.
  UINT taskbar_created = 0;
  HMENU menu = nullptr;
  HICON tray_icon = nullptr;
  bool icon_added = false;
  // The size in units of 96 DPI, kept apart from the real pixels so that it can be scaled afresh
  // whenever the window's DPI changes.
  int logical_width = 0;
  int logical_height = 0;
  // Kept here so that the callable is still alive when the queued job runs it.
  std::function<Result<void, std::string>()> setup;
  int exit_status = 0;
  // Set by the first exit(), so that the loop is told to end just once.
  bool exiting = false;
  bool session_cleaned = false;

  void note(Json record) { report(*seams, record); }

  // Runs `job` on the loop's thread, soon; from any thread, before or
  // during the loop.
  void post(std::function<void()> job) {
    // The C interface carries one untyped pointer, so the job moves to the heap and the pointer
    // owns it until the callback below takes it over.
    auto* owned = new std::function<void()>(std::move(job));
    api->dispatch(
        view,
        [](WebviewHandle, void* data) {
          // Takes ownership before the call, so the job is freed after it has run, even if it
          // throws.
          std::unique_ptr<std::function<void()>> held(static_cast<std::function<void()>*>(data));
          (*held)();
        },
        owned);
  }

  bool on_loop_thread() const { return std::this_thread::get_id() == loop_thread; }

  // Falls back to 96, the unscaled DPI, when there is no window yet or its DPI cannot be read; the
  // result is therefore never 0 and state() can divide by 96 for a sensible factor.
  UINT dpi() const {
    const UINT found = window != nullptr ? GetDpiForWindow(window) : 0;
    return found != 0 ? found : 96;
  }
  // Logical units to pixels, rounded to the nearest: at 144 DPI a width of 480 becomes 480 * 144 /
  // 96 = 720.
  int scaled(int logical) const { return MulDiv(logical, static_cast<int>(dpi()), 96); }

  void apply_size() {
    if (window == nullptr) return;
    SetWindowPos(window, nullptr, 0, 0, scaled(logical_width), scaled(logical_height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The web view's own window fills ours.
  void fit_children() {
    // The children are moved to the client area's origin and given its full size. Called on
    // WM_SIZE and once after the view is created, since the view may appear after the window got
    // its last size.
    RECT client{};
    GetClientRect(window, &client);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      MoveWindow(child, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    }
  }

  // --- WindowControl: the window operations the page may call ---
  app::WindowState state() override {
    app::WindowState s;
    // Without a window the page gets the default state instead of values read from a null handle.
    if (window == nullptr) return s;
    s.visible = IsWindowVisible(window) != FALSE;
    s.minimized = IsIconic(window) != FALSE;
    s.maximized = IsZoomed(window) != FALSE;
    s.focused = GetForegroundWindow() == window;
    s.decorated = false;
    s.resizable = false;
    // Holds 255 characters and the terminator; GetWindowTextW cuts a longer title.
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    s.title = platform::win32::from_wide(title);
    RECT inner{};
    RECT outer{};
    GetClientRect(window, &inner);
    GetWindowRect(window, &outer);
    // Sizes are in real pixels; the page can divide them by scale_factor, which is 1.5 at 144 DPI,
    // to get logical ones.
    s.inner_width = inner.right - inner.left;
    s.inner_height = inner.bottom - inner.top;
    s.outer_width = outer.right - outer.left;
    s.outer_height = outer.bottom - outer.top;
    s.scale_factor = static_cast<double>(dpi()) / 96.0;
    return s;
  }
  void show() override {
    if (window == nullptr) return;
    // A minimised window still counts as visible, and SW_SHOW would leave it minimised; SW_RESTORE
    // brings it back.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    note({{"event", "window-shown"}, {"visible", IsWindowVisible(window) != FALSE}});
  }
  void close() override {
    // The road of the user closing it: close request, then destruction.
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  }
  void minimize() override {
    if (window != nullptr) ShowWindow(window, SW_MINIMIZE);
  }
  void toggle_maximize() override {
    if (window != nullptr) ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
  }
  void center() override {
    if (window == nullptr) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // With no usable monitor data the window stays where it is.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    RECT outer{};
    GetWindowRect(window, &outer);
    const RECT& area = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Works in the monitor's work area, which leaves out the taskbar and need not start at 0,0 on
    // a second screen. For an area of 1920x1040 at 0,0 and a window of 720x870 the corner is at
    // (1920 - 720) / 2 = 600 and (1040 - 870) / 2 = 85.
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void set_size(int width, int height) override {
    // Takes logical units. They are stored before the resize because apply_size() reads them, and
    // WM_GETMINMAXINFO reports them as both the smallest and the largest size.
    logical_width = width;
    logical_height = height;
    apply_size();
  }

  // --- the page's bound function ---
  void answer(const std::string& id, bool ok, const std::string& text) {
    if (view == nullptr) return;
    const std::string result = json_string(text);
    // Status 0 fulfils the page's promise and any other value rejects it; `id` ties the result to
    // the call that is waiting.
    api->return_result(view, id.c_str(), ok ? 0 : 1, result.c_str());
  }

  // The entry point for calls from the page. The request is read together with the document token,
  // then handed to the shared bridge with a reply function, which may be used after this callback
  // has returned.
  static void on_bound_call(const char* id, const char* request, void* data) {
    auto* parts = static_cast<Parts*>(data);
    // A copy, because the reply may be sent when the library's `id` pointer is no longer valid.
    const std::string call_id = id != nullptr ? id : "";
    const app::BoundCall call =
        app::read_bound_call(request != nullptr ? request : "", parts->secrets.document_token);
    app::PageReply reply = [parts, call_id](bool ok, std::string text) {
      // A command may finish on a worker thread, but the view is to be used on the loop's thread.
      // There the answer goes out directly; from elsewhere it is queued, and the text moves into
      // the job.
      if (parts->on_loop_thread()) {
        parts->answer(call_id, ok, text);
        return;
      }
      parts->post(
          [parts, call_id, ok, text = std::move(text)] { parts->answer(call_id, ok, text); });
    };
    // No updater on Windows: its operations answer that this program does
    // not carry them (the updater needs libsodium, which this build lacks).
    app::BridgeTargets targets{*parts->context, *parts, *parts->dispatch, nullptr};
    app::handle_page_message(targets, call.message, call.origin, std::move(reply));
  }

  // --- the tray ---
  bool add_icon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = tray_window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = tray_icon;
    const std::wstring tip = wide(context->identity.product_name);
    // At most 127 characters are copied into the 128 of szTip; `data` was zeroed, so a cut text
    // still ends in a NUL.
    wcsncpy(data.szTip, tip.c_str(), ARRAYSIZE(data.szTip) - 1);
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  }

  void open_menu() {
    if (menu == nullptr) return;
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if our window is
    // in front while it is open.
    SetForegroundWindow(tray_window);
    // Blocks until the menu is closed. The choice is not returned here: it arrives at the tray's
    // window as WM_COMMAND.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, tray_window, nullptr);
    // An empty message after the menu, the known remedy for a tray menu that otherwise closes at
    // once the next time it is opened.
    PostMessageW(tray_window, WM_NULL, 0, 0);
  }

  // The end of the Windows session: the same clean-up as the window's
  // destruction, once, before Windows ends the process.
  void clean_up_for_session_end() {
    // Both WM_QUERYENDSESSION and WM_ENDSESSION lead here, and the flag makes the second one do
    // nothing.
    if (session_cleaned) return;
    session_cleaned = true;
    note({{"event", "session-ending"}});
    app::handle_window_event(dispatch->app, dispatch->state, *owner, context->window.label,
                             app::WindowEvent::Destroyed);
  }

  // Handles the tray icon's mouse messages, the menu's commands, a restarted taskbar and the end
  // of the session. It runs inside the web view's loop, on the thread that created the window.
  static LRESULT CALLBACK tray_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* parts = reinterpret_cast<Parts*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // Stores the Parts pointer given to CreateWindowExW. Messages that come before this one find
      // a null pointer and go to the default procedure.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (parts == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    // The id is known only at run time, so it cannot be a case label. The test against 0 matters:
    // WM_NULL is also 0, and open_menu() posts it, so a failed registration would otherwise take
    // it for a new taskbar.
    if (parts->taskbar_created != 0 && message == parts->taskbar_created) {
      // Explorer restarted: its notification area knows no icon of ours.
      if (parts->icon_added) parts->add_icon();
      return 0;
    }
    switch (message) {
      case kTrayCallback: {
        Shell& shell = *parts->owner;
        // The low word of lparam is the mouse message that happened over the icon.
        switch (LOWORD(lparam)) {
          case WM_LBUTTONDOWN:
            app::handle_tray_icon_click(shell, app::MouseButton::Left, app::ButtonState::Down);
            return 0;
          case WM_LBUTTONUP:
            parts->note({{"event", "tray-click"}, {"button", "left"}});
            app::handle_tray_icon_click(shell, app::MouseButton::Left, app::ButtonState::Up);
            return 0;
          case WM_RBUTTONUP:
          case WM_CONTEXTMENU:
            // The shared handler hears the click first, then the menu opens; open_menu() returns
            // only when the menu is closed.
            app::handle_tray_icon_click(shell, app::MouseButton::Right, app::ButtonState::Up);
            parts->open_menu();
            return 0;
        }
        return 0;
      }
      case WM_COMMAND: {
        const char* item = item_of(LOWORD(wparam));
        // An unknown command yields an empty id and is dropped before it reaches the app.
        if (*item == '\0') return 0;
        parts->note({{"event", "tray-item"}, {"id", item}});
        app::handle_tray_menu_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                                    item);
        return 0;
      }
      case WM_QUERYENDSESSION:
        // Cleaned now, while the session may still be cancelled: a
        // cancelled logoff leaves the user disconnected, never without
        // their proxy or behind our firewall rules.
        parts->clean_up_for_session_end();
        return TRUE;
      case WM_ENDSESSION:
        // A wparam of FALSE means that the session goes on after all, so the program keeps
        // running.
        if (wparam != FALSE) {
          parts->clean_up_for_session_end();
          parts->owner->exit(0);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // --- the window ---
  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* parts = reinterpret_cast<Parts*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (parts == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
      case WM_SIZE:
        parts->fit_children();
        return 0;
      case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Windows suggests a rectangle already scaled for the new DPI; taking it as it is keeps
        // the window in place under the pointer while it is dragged between monitors.
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_GETMINMAXINFO: {
        // Not resizable: maximised it keeps its size too.
        if (parts->logical_width == 0) break;
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The same value as minimum and maximum pins the size, here in pixels for the current DPI.
        info->ptMinTrackSize = {parts->scaled(parts->logical_width),
                                parts->scaled(parts->logical_height)};
        info->ptMaxTrackSize = info->ptMinTrackSize;
        return 0;
      }
      case WM_CLOSE:
        // The app hears the request while the window still exists. DestroyWindow then sends
        // WM_DESTROY before it returns, so the branch below has finished by the time this one
        // does.
        app::handle_window_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                                 parts->context->window.label, app::WindowEvent::CloseRequested);
        parts->note({{"event", "window-hidden"}, {"visible", IsWindowVisible(hwnd) != FALSE}});
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        // Cleared first, so that whatever the handler calls next sees that the window is gone and
        // does not use a dying handle.
        parts->window = nullptr;
        parts->note({{"event", "window-destroyed"}});
        app::handle_window_event(parts->dispatch->app, parts->dispatch->state, *parts->owner,
                                 parts->context->window.label, app::WindowEvent::Destroyed);
        // No window is left: the program ends with the status it has.
        parts->owner->exit(parts->exit_status);
        return 0;
      case WM_QUERYENDSESSION:
        return TRUE;  // the tray's window does the clean-up
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
};

Win32Shell::Win32Shell() : parts_(std::make_unique<Parts>()) {}

Win32Shell::~Win32Shell() {
  // The notification area lets go of the icon before its handle is destroyed below.
  remove_tray();
  if (parts_->menu != nullptr) DestroyMenu(parts_->menu);
  if (parts_->tray_icon != nullptr) DestroyIcon(parts_->tray_icon);
}

Result<std::unique_ptr<Win32Shell>, CreateError> Win32Shell::create(ShellSetup setup) {
  std::unique_ptr<Win32Shell> shell(new Win32Shell());
  Parts& parts = *shell->parts_;
  parts.owner = shell.get();
  // The context, dispatcher, web-view table and seams are references in `setup`, so these pointers
  // lead to the caller's objects, not into the parameter. Those objects must outlive the shell;
  // the secrets are moved in and belong to it.
  parts.context = &setup.context;
  parts.dispatch = &setup.dispatch;
  parts.api = &setup.webview;
  parts.seams = &setup.seams;
  parts.secrets = std::move(setup.secrets);
  const app::WindowConfig& config = setup.context.window;
  parts.logical_width = config.width;
  parts.logical_height = config.height;

  // One icon serves as both the large and the small one.
  HICON window_icon = load_window_icon(parts.instance);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = Parts::window_procedure;
  window_class.hInstance = parts.instance;
  window_class.hIcon = window_icon;
  window_class.hIconSm = window_icon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour is passed as its index plus one, so that index 0 is not mistaken for "no
  // brush".
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  WNDCLASSEXW tray_class{};
  tray_class.cbSize = sizeof(tray_class);
  tray_class.lpfnWndProc = Parts::tray_procedure;
  tray_class.hInstance = parts.instance;
  tray_class.lpszClassName = kTrayWindowClass;
  if (RegisterClassExW(&window_class) == 0 || RegisterClassExW(&tray_class) == 0) {
    return fail(CreateError{false, "cannot register the window classes"});
  }

  // Frameless: a popup with no caption or border (the page draws its own
  // title bar); the system menu and minimise box let the taskbar button
  // minimise and restore it. No thick frame: the user cannot resize it.
  const std::wstring title = wide(config.title);
  // The size is still unscaled here, because the DPI is known only once the window exists. The
  // last argument is what WM_NCCREATE stores for the procedure.
  parts.window = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, title.c_str(),
                                 WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                                 CW_USEDEFAULT, CW_USEDEFAULT, config.width, config.height, nullptr,
                                 nullptr, parts.instance, &parts);
  if (parts.window == nullptr) return fail(CreateError{false, "cannot create the window"});
  // The window now knows its monitor, and so its scale.
  parts.apply_size();

  // The tray's window is a hidden top-level window, not a message-only one:
  // only top-level windows hear TaskbarCreated and the end of the session.
  parts.tray_window = CreateWindowExW(0, kTrayWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, parts.instance, &parts);
  if (parts.tray_window == nullptr) {
    return fail(CreateError{false, "cannot create the tray's window"});
  }
  parts.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

  HWND host = parts.window;
  parts.view = setup.webview.create(0, &host);
  if (parts.view == nullptr) {
    // The only failure marked with `true`, which tells the caller that the web runtime is the
    // cause rather than a window.
    return fail(CreateError{true, "the web view cannot be created"});
  }
  // The binding first: the init script then finds the function and takes it
  // away from the page's global object.
  setup.webview.bind(parts.view, app::kBoundFunctionName, Parts::on_bound_call, &parts);
  const std::string init = app::page_init_script(parts.secrets);
  setup.webview.init(parts.view, init.c_str());
  // Last of the three calls: the binding and the init script have to be in place before the
  // document loads, or its scripts would start without the bridge.
  setup.webview.set_html(parts.view, setup.document.c_str());
  parts.fit_children();
  // Created hidden: the page or the tray shows it.
  if (config.visible) ShowWindow(parts.window, SW_SHOW);
  parts.note({{"event", "window-created"},
              {"visible", IsWindowVisible(parts.window) != FALSE},
              {"dpi", parts.dpi()}});
  return shell;
}

void Win32Shell::run_when_ready(std::function<Result<void, std::string>()> setup) {
  Parts& parts = *parts_;
  parts.setup = std::move(setup);
  // Queued before run() is called, so it waits until the loop is turning. A failure sets the
  // status to 1 and ends the loop, and run() then returns that 1.
  parts.post([&parts] {
    auto done = parts.setup();
    if (!done) {
      std::fprintf(stderr, "error while running SorvanelleVPN: %s\n", done.error().c_str());
      std::fflush(stderr);
      parts.exit_status = 1;
      parts.owner->exit(1);
      return;
    }
    parts.note({{"event", "setup-done"}});
  });
}

int Win32Shell::run() {
  parts_->loop_thread = std::this_thread::get_id();
  parts_->api->run(parts_->view);
  // Read after the loop has ended, so it is the status of the latest exit() call.
  return parts_->exit_status;
}

void Win32Shell::refresh_tray(bool connected) {
  App& app = parts_->dispatch->app;
  // On the loop's thread the menu has changed when this returns; from another thread the change is
  // merely queued, so the caller must not count on it yet.
  if (parts_->on_loop_thread()) {
    app::refresh_tray_menu(app, *this, connected);
    return;
  }
  parts_->post([this, &app, connected] { app::refresh_tray_menu(app, *this, connected); });
}

void Win32Shell::remove_tray() {
  Parts& parts = *parts_;
  // Makes a second call harmless: the destructor calls this too, perhaps after an explicit
  // removal.
  if (!parts.icon_added) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = parts.tray_window;
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  parts.icon_added = false;
}

Result<void, std::string> Win32Shell::build_tray(const app::TrayLabels& labels) {
  Parts& parts = *parts_;
  // An existing menu is kept, so a repeated call adds no second set of items.
  if (parts.menu == nullptr) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return fail(std::string("cannot create the tray menu"));
    const std::pair<UINT, const std::string*> items[] = {{kShowCommand, &labels.show},
                                                         {kToggleCommand, &labels.toggle},
                                                         {kExitCommand, &labels.exit}};
    for (const auto& [command, label] : items) {
      if (!AppendMenuW(menu, MF_STRING, command, wide(*label).c_str())) {
        // The menu is stored only when it is complete; a half-filled one is destroyed here, and
        // has_tray_items() goes on answering false.
        DestroyMenu(menu);
        return fail(std::string("cannot create the tray menu item ") + item_of(command));
      }
    }
    parts.menu = menu;
  }
  HICON idle = tray_image_icon(app::TrayImage::Idle);
  if (idle == nullptr) {
    std::fprintf(stderr, "failed to load default tray icon\n");
    // Flushed by hand, because _Exit ends the process without destructors or exit handlers and
    // need not flush streams.
    std::fflush(stderr);
    std::_Exit(101);
  }
  // Set before add_icon(), which reads it, and reads it again when the taskbar restarts.
  parts.tray_icon = idle;
  if (!parts.add_icon()) return fail(std::string("cannot create the tray icon"));
  parts.icon_added = true;
  parts.note({{"event", "tray-built"}, {"labels", {labels.show, labels.toggle, labels.exit}}});
  return {};
}

bool Win32Shell::has_tray_icon() {
  return parts_->icon_added;
}

Result<void, std::string> Win32Shell::set_tray_image(app::TrayImage image) {
  Parts& parts = *parts_;
  // The new icon is made and accepted before the old one is destroyed. If either step fails, the
  // old picture stays in the tray and `tray_icon` still holds a valid handle.
  HICON icon = tray_image_icon(image);
  if (icon == nullptr) return fail(std::string("cannot decode the tray image"));
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = parts.tray_window;
  data.uID = kTrayIconId;
  data.uFlags = NIF_ICON;
  data.hIcon = icon;
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
    DestroyIcon(icon);
    return fail(std::string("cannot change the tray image"));
  }
  if (parts.tray_icon != nullptr) DestroyIcon(parts.tray_icon);
  parts.tray_icon = icon;
  parts.note({{"event", "tray-image"},
              {"image", image == app::TrayImage::Connected ? "connected" : "idle"}});
  return {};
}

bool Win32Shell::has_tray_items() {
  return parts_->menu != nullptr;
}

Result<void, std::string> Win32Shell::set_tray_item_label(std::string_view item_id,
                                                          std::string_view label) {
  const UINT command = command_of(item_id);
  if (command == 0 || parts_->menu == nullptr) return fail("no tray item " + std::string(item_id));
  // The command is given twice: first to find the item, then as the id it keeps. With another id
  // there, later clicks would no longer map back to this item.
  if (!ModifyMenuW(parts_->menu, command, MF_BYCOMMAND | MF_STRING, command, wide(label).c_str())) {
    return fail("cannot relabel the tray item " + std::string(item_id));
  }
  parts_->note(
      {{"event", "tray-label"}, {"id", std::string(item_id)}, {"label", std::string(label)}});
  return {};
}

bool Win32Shell::has_main_window() {
  return parts_->window != nullptr;
}

Result<void, std::string> Win32Shell::show_main_window() {
  if (parts_->window == nullptr) return fail(std::string("the window is gone"));
  parts_->show();
  return {};
}

Result<void, std::string> Win32Shell::focus_main_window() {
  if (parts_->window == nullptr) return fail(std::string("the window is gone"));
  SetForegroundWindow(parts_->window);
  SetFocus(parts_->window);
  return {};
}

Result<void, std::string> Win32Shell::hide_window(std::string_view label) {
  // There is just one window, so any label but its own is refused, as is its own once the window
  // is destroyed.
  if (label != parts_->context->window.label || parts_->window == nullptr) {
    return fail("no window " + std::string(label));
  }
  ShowWindow(parts_->window, SW_HIDE);
  return {};
}

Result<void, std::string> Win32Shell::emit_to_page(std::string_view event) {
  Parts& parts = *parts_;
  if (parts.view == nullptr) return fail(std::string("the page is gone"));
  // Through the loop's queue: the page hears it after the handler that sent
  // it has returned, as with every other shell.
  parts.post([&parts, script = app::page_event_script(event)] {
    parts.api->eval(parts.view, script.c_str());
  });
  return {};
}

void Win32Shell::exit(int status) {
  Parts& parts = *parts_;
  // Set on each call, even when the loop is already ending. WM_DESTROY passes the current status
  // back in, so an earlier failure status of 1 is kept when the window goes afterwards.
  parts.exit_status = status;
  if (parts.exiting) return;
  parts.exiting = true;
  parts.api->terminate(parts.view);
}

}  // namespace sorvanelle::shell::win32
