#pragma once
// The desktop shell on Linux: the window "main" with its web view (GTK 3,
// WebKitGTK 4.1), the page served from inside the program, the page's command
// channel, events to the page and the tray. It is the app::Shell the start-up,
// window and tray logic talks to; all of it runs on the event loop's thread.

#include <memory>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/shell.h"
#include "base/result.h"
#include "commands/dispatcher.h"
#include "shell/page_files.h"
#include "shell/test_hooks.h"
#include "shell/updater_operations.h"

namespace sorvanelle::shell {

struct ShellSetup {
  const app::AppContext& context;
  DispatchContext& dispatch;
  PageSource page_source;
  // Set only in test builds started with a test flag.
  const test_hooks::Options* test_options = nullptr;
  // The page's updater operations; without it they answer "not available".
  UpdaterOperations* updater = nullptr;
};

class GtkShell final : public app::Shell {
 public:
  // GTK must be initialised. Creates the window "main" hidden, frameless and
  // 480x580, and starts loading the page into it.
  static Result<std::unique_ptr<GtkShell>, std::string> create(ShellSetup setup);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Runs `setup` once the event loop is ready; an error ends the program with
  // "error while running SorvanelleVPN" and the error.
  void run_when_ready(std::function<Result<void, std::string>()> setup);
  // Runs the event loop until exit() or until the window is gone; the exit
  // status.
  int run();
  // Brings the tray in line with the connection from any thread (task
  // commands run elsewhere); the change itself happens on the loop's thread.
  void refresh_tray(bool connected);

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

 private:
  GtkShell();
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace sorvanelle::shell
