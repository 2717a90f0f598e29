#pragma once
// `sorvanelle.exe --cleanup`, run by the uninstaller before it removes the
// files: everything the program set up on this machine is taken back, as the
// program's own exit would, without a window.

#include "app_handle/app.h"

namespace sorvanelle::shell::win32 {

// True when the process arguments hold "--cleanup" exactly.
bool is_cleanup_run(App& app);

// In this order: a running desktop program is asked to exit through its
// tray's Exit (its full clean-up) and waited for; cores of ours still
// running are ended; a system proxy still naming our endpoint is put back
// from the saved values; the network policy is removed; the logon task is
// deleted. Each step is best effort. The exit status: 0.
int run_cleanup(App& app);

}  // namespace sorvanelle::shell::win32
