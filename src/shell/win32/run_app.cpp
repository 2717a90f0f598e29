#include "shell/win32/run_app.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/app_hooks.h"
#include "app/page_document.h"
#include "app/runtime_effects.h"
#include "app/system_app.h"
#include "commands/async_runtime.h"
#include "commands/dispatcher.h"
#include "platform/paths.h"
#include "platform/tool_runner.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/program_cleanup.h"
#include "shell/win32/test_seams.h"
#include "shell/win32/user_message.h"
#include "shell/win32/webview_library.h"
#include "shell/win32/win32_shell.h"

#include "page_inline_files.inc"

namespace sorvanelle::shell::win32 {
namespace {

// Exit statuses of a start that could not happen; nothing was changed.
constexpr int kNoWebViewLibrary = 2;
constexpr int kNoWebRuntime = 3;

int fail_to_run(const std::string& why) {
  std::fprintf(stderr, "error while running SorvanelleVPN: %s\n", why.c_str());
  std::fflush(stderr);
  return 1;
}

std::string_view carried(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

// The program started anew with this process's command line; the system's
// text when it could not be.
std::optional<std::string> start_again(const std::filesystem::path& program) {
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return std::to_string(GetLastError());
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

}  // namespace

int run_app() {
  // Every library this process loads later comes from the program's folder
  // or System32, never from the working folder or PATH.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);

  const app::AppContext context = app::build_app_context_on_own_thread();
  const TestSeams seams = read_test_seams();

  App app;
  app::SystemServices services;
  if (seams.tools) services.tools = platform::make_tool_runner(*seams.tools);
  app::use_system_services(app, services);
  // The logon task and the restarts start this program.
  app.desktop_program = [] { return platform::executable_path(); };
  if (seams.app_data) {
    app.roaming_app_data_dir =
        [folder = *seams.app_data]() -> Result<std::filesystem::path, std::string> {
      return folder;
    };
  }
  if (seams.proxy_notices) {
    app.notify_proxy_change = [&seams]() -> Result<void, std::string> {
      report(TestSeams{seams.proxy_notices, {}, {}, {}, {}}, {{"event", "proxy-settings-changed"}});
      return {};
    };
  }
  app::RuntimeEffects effects(app);
  app.settings_effects = &effects;
  if (is_cleanup_run(app)) {
    const int cleaned = run_cleanup(app);
    // As at the end of a run: the process ends here, without the static
    // clean-up of a normal return.
    std::fflush(nullptr);
    std::_Exit(cleaned);
  }
  CoreRuntimeState state;
  AsyncRuntime runtime;
  DispatchContext dispatch{app, state, runtime};

  auto program = platform::executable_path();
  if (!program) return fail_to_run(program.error());
  auto webview = load_webview_library(program->parent_path());
  if (!webview) {
    tell_user(seams, "SorvanelleVPN cannot start: " + webview.error() +
                         ".\n\nReinstall SorvanelleVPN. It needs the Microsoft Visual C++ "
                         "Redistributable (x64) and the Microsoft Edge WebView2 Runtime. Nothing "
                         "was changed on this computer.");
    return kNoWebViewLibrary;
  }

  auto secrets = app::make_page_secrets();
  if (!secrets) return fail_to_run(secrets.error());
  std::string document =
      app::inline_page_document(context, carried(kPageScript, sizeof(kPageScript)),
                                carried(kPageStyle, sizeof(kPageStyle)), *secrets);

  auto shell = Win32Shell::create(
      {context, dispatch, *webview, std::move(document), std::move(*secrets), seams});
  if (!shell) {
    if (shell.error().no_web_runtime) {
      tell_user(seams, missing_web_runtime_text());
      return kNoWebRuntime;
    }
    return fail_to_run(shell.error().text);
  }
  Win32Shell& desktop = **shell;
  bool restart_requested = false;
  // The page's restarts; both leave through the clean-up below.
  app.exit_program = [&desktop](int exit_status) { desktop.exit(exit_status); };
  app.restart_program = [&restart_requested, &desktop] {
    restart_requested = true;
    desktop.exit(0);
  };
  effects.use_tray([&desktop](bool connected) { desktop.refresh_tray(connected); });
  desktop.run_when_ready([&app, &desktop] { return app::setup_app(app, desktop); });

  const int status = desktop.run();
  // The safety net of the runtime slot: a core still held is stopped with its
  // proxy put back. Tasks still running are abandoned: the process ends here
  // without waiting for them.
  app::drop_core_runtime_state(app, state);
  desktop.remove_tray();
  std::fflush(nullptr);
  // After the clean-up above, so the new program finds no core of ours
  // running and the system proxy as it was.
  if (restart_requested) {
    if (auto why = start_again(*program)) {
      std::fprintf(stderr, "cannot start SorvanelleVPN again: system error %s\n", why->c_str());
      std::fflush(stderr);
    }
  }
  std::_Exit(status);
}

}  // namespace sorvanelle::shell::win32
