#include "shell/run_app.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_hooks.h"
#include "app/runtime_effects.h"
#include "app/system_app.h"
#include "build_settings.h"
#include "commands/async_runtime.h"
#include "commands/dispatcher.h"
#include "page/embedded_page.h"
#include "platform/paths.h"
#include "shell/gtk_shell.h"
#include "shell/test_hooks.h"
#include "shell/updater_operations.h"

namespace sorvanelle::shell {
namespace {

int fail_to_run(const std::string& why) {
  std::fprintf(stderr, "error while running SorvanelleVPN: %s\n", why.c_str());
  std::fflush(stderr);
  return 1;
}

// From the updater's worker thread: the loop ends on its own thread, after
// the replies already posted to it.
void end_loop_soon(GtkShell* shell) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        static_cast<GtkShell*>(data)->exit(0);
        return G_SOURCE_REMOVE;
      },
      shell);
}

// The program started anew in this process, with the arguments it had. An
// argument that is not UTF-8 cannot be one of the program's flags and is left
// out. Returns only when the start failed, with the system's text.
std::string exec_program(const std::filesystem::path& program) {
  std::vector<std::string> arguments;
  for (const std::optional<std::string>& argument : platform::process_arguments()) {
    if (argument) arguments.push_back(*argument);
  }
  if (arguments.empty()) arguments.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors of this run (the display connection, sockets) end at the
  // exec instead of leaking into the new program; they stay open should the
  // exec fail.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  return std::strerror(errno);
}

PageSource embedded_page_source() {
  return [](std::string_view path) { return page::decode_embedded_file(path); };
}

}  // namespace

int run_app() {
  const app::AppContext context = app::build_app_context_on_own_thread();

  App app;
  app::SystemServices services;
  app::use_system_services(app, services);
  app::RuntimeEffects effects(app);
  app.settings_effects = &effects;
  CoreRuntimeState state;
  AsyncRuntime runtime;
  DispatchContext dispatch{app, state, runtime};
  const std::optional<test_hooks::Options> test_options =
      test_hooks::read_options(platform::process_arguments());
  if (test_options) {
    if (auto routed = test_hooks::route_subscription_client(*test_options, app); !routed) {
      return fail_to_run(routed.error());
    }
    if (auto routed = test_hooks::route_ip_service(*test_options, app); !routed) {
      return fail_to_run(routed.error());
    }
  }
  platform::HttpClientOptions update_client = updater::updater_http_options(build::kVersion);
  if (test_options) {
    if (auto routed = test_hooks::route_update_client(*test_options, update_client); !routed) {
      return fail_to_run(routed.error());
    }
  }
  // Taken before any update can replace the file /proc/self/exe names.
  const updater::InstallTarget update_target = running_program_target();
  std::atomic<bool> restart_requested = false;
  GtkShell* loop_owner = nullptr;
  UpdaterOperations updates({context.updater, build::kVersion, update_target,
                             platform::make_http_client(std::move(update_client)),
                             [&restart_requested, &loop_owner] {
                               restart_requested = true;
                               end_loop_soon(loop_owner);
                             }});

  // GTK reads no arguments of ours: the program's only flag is --autostart.
  if (!gtk_init_check(nullptr, nullptr)) return fail_to_run("cannot open the display");

  PageSource source = test_options && test_options->page_dir
                          ? test_hooks::page_source(*test_options)
                          : embedded_page_source();
  auto shell = GtkShell::create(
      {context, dispatch, std::move(source), test_options ? &*test_options : nullptr, &updates});
  if (!shell) return fail_to_run(shell.error());
  GtkShell& desktop = **shell;
  loop_owner = &desktop;
  // This program is the one the logon task and the elevated restart start.
  app.desktop_program = [] { return platform::executable_path(); };
  // The page's restarts; both leave through the clean-up below.
  app.exit_program = [&desktop](int exit_status) { desktop.exit(exit_status); };
  app.restart_program = [&restart_requested, &desktop] {
    restart_requested = true;
    end_loop_soon(&desktop);
  };
  effects.use_tray([&desktop](bool connected) { desktop.refresh_tray(connected); });
  desktop.run_when_ready([&app, &desktop] { return app::setup_app(app, desktop); });

  const int status = desktop.run();
  // The safety net of the runtime slot: a core still held is stopped with its
  // proxy put back. Tasks still running are abandoned: the process ends here
  // without waiting for them.
  app::drop_core_runtime_state(app, state);
  // Takes the tray and its private image folder away.
  shell->reset();
  std::fflush(nullptr);
  // After the clean-up above, so the new program finds no core of ours
  // running and the system proxy as it was.
  if (restart_requested) {
    const std::string why = exec_program(update_target.program_path);
    std::fprintf(stderr, "cannot start SorvanelleVPN again: %s\n", why.c_str());
    std::fflush(stderr);
  }
  std::_Exit(status);
}

}  // namespace sorvanelle::shell
