#pragma once
// The desktop shell on Windows: our own frameless window "main" with the web
// view (libwebview.dll over WebView2) inside it, the page handed over as one
// document, the page's bound function carried into the shared bridge, events
// to the page, the notification-area icon with its menu, and the end of the
// Windows session. It is the app::Shell the start-up, window and tray logic
// talks to; all of it runs on the thread that runs the loop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/page_bridge.h"
#include "app/page_document.h"
#include "app/shell.h"
#include "base/result.h"
#include "commands/dispatcher.h"
#include "shell/win32/test_seams.h"
#include "shell/win32/webview_library.h"

namespace sorvanelle::shell::win32 {

// The tray's hidden window (it hears the end of the session) and its Exit
// item, for the uninstaller's clean-up run to find a running program.
inline constexpr wchar_t kTrayWindowClass[] = L"SorvanelleVPNTray";
inline constexpr unsigned kTrayExitCommand = 3;

struct ShellSetup {
  const app::AppContext& context;
  DispatchContext& dispatch;
  const WebviewApi& webview;
  // The page's document and the secrets it was made with.
  std::string document;
  app::PageSecrets secrets;
  const TestSeams& seams;
};

struct CreateError {
  // The web view could not be made: no WebView2 Runtime on this machine.
  bool no_web_runtime = false;
  std::string text;
};

class Win32Shell final : public app::Shell {
 public:
  // Creates the window "main" hidden, frameless, 480x580 scaled for its
  // monitor and not resizable, the web view inside it with the binding and
  // the init script, hands it the document, and makes the tray's window.
  static Result<std::unique_ptr<Win32Shell>, CreateError> create(ShellSetup setup);
  ~Win32Shell() override;
  Win32Shell(const Win32Shell&) = delete;
  Win32Shell& operator=(const Win32Shell&) = delete;

  // Runs `setup` as the loop's first job; an error ends the program with
  // "error while running SorvanelleVPN" and the error.
  void run_when_ready(std::function<Result<void, std::string>()> setup);
  // The loop, until exit(); the exit status.
  int run();
  // From any thread; the change itself happens on the loop's thread.
  void refresh_tray(bool connected);
  // Takes the icon out of the notification area (at the very end).
  void remove_tray();

  Result<void, std::string> build_tray(const app::TrayLabels& labels) override;
  bool has_tray_icon() override;
  Result<void, std::string> set_tray_image(app::TrayImage image) override;
  bool has_tray_items() override;
  Result<void, std::string> set_tray_item_label(std::string_view item_id,
                                                std::string_view label) override;
  bool has_main_window() override;
  Result<void, std::string> show_main_window() override;
  Result<void, std::string> focus_main_window() override;
  Result<void, std::string> hide_window(std::string_view label) override;
  Result<void, std::string> emit_to_page(std::string_view event) override;
  void exit(int status) override;

  struct Parts;

 private:
  Win32Shell();
  std::unique_ptr<Parts> parts_;
};

}  // namespace sorvanelle::shell::win32
