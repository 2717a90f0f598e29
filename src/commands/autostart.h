#pragma once
// Starting the program at the user's logon, through a scheduled task, and
// whether this process was started that way.

#include <string>

#include "base/result.h"
#include "commands/dispatcher.h"
#include "settings/app.h"

namespace sorvanelle {

// Creates (or replaces) the logon task "SorvanelleVPN Autostart" running this
// executable, or deletes it. An older per-user start-up value is removed
// first, whatever `enabled` says. Only a failed creation reports an error.
Result<void, std::string> apply_autostart(App& app, bool enabled);

// Whether "--autostart" is among the process arguments, exactly.
bool is_autostart_launch(App& app);

// is_autostart_launch: true or false.
void is_autostart_launch_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
