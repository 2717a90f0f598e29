#pragma once
// Starting the program at the user's logon, through a scheduled task, and
// whether this process was started that way.

#include <string>

#include "base/result.h"
#include "app_handle/app.h"

namespace sorvanelle {

// Creates (or replaces) the logon task "SorvanelleVPN Autostart" running the
// desktop program (`App::desktop_program`), or deletes it. An older per-user
// start-up value is removed first, whatever `enabled` says. Errors: a failed
// creation, the program's path not found, and a handle without a desktop
// program ("autostart needs the desktop program"), where the task is left
// as it is.
Result<void, std::string> apply_autostart(App& app, bool enabled);

// Whether "--autostart" is among the process arguments, exactly.
bool is_autostart_launch(App& app);

}  // namespace sorvanelle
