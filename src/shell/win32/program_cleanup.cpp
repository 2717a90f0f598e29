#include "shell/win32/program_cleanup.h"

#include <windows.h>

#include "runtime/core_runtime_state.h"
#include "runtime/network_policy.h"
#include "runtime/orphan_cores.h"
#include "runtime/proxy_health.h"
#include "shell/win32/win32_shell.h"
#include "system/logon_task.h"

namespace sorvanelle::shell::win32 {
namespace {

// How long a running program gets for its own clean-up (it waits for its
// core to end).
constexpr DWORD kProgramExitWaitMs = 30000;

void end_running_program() {
  HWND tray = FindWindowW(kTrayWindowClass, nullptr);
  if (tray == nullptr) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(tray, &pid);
  HANDLE process = pid != 0 ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
  PostMessageW(tray, WM_COMMAND, kTrayExitCommand, 0);
  if (process != nullptr) {
    WaitForSingleObject(process, kProgramExitWaitMs);
    CloseHandle(process);
  }
}

}  // namespace

bool is_cleanup_run(App& app) {
  for (const auto& argument : app.process_arguments()) {
    if (argument && *argument == "--cleanup") return true;
  }
  return false;
}

int run_cleanup(App& app) {
  end_running_program();
  CoreRuntimeState state;
  (void)cleanup_orphan_cores(app, state);
  (void)proxy_health(app, state, StaleProxyRepair::Yes);
  apply_network_policy(app, false);
  (void)apply_autostart(app, false);
  return 0;
}

}  // namespace sorvanelle::shell::win32
