#pragma once
// The page's restarts: through the elevation prompt, and the plain one. Both
// run inline on the event-loop thread.

#include "commands/dispatcher.h"

namespace sorvanelle {

// restart_as_admin: null once the elevated program started (this one then
// exits), or "elevation failed: ...".
void restart_as_admin_command(DispatchContext& context, CommandCall& call);
// restart_app: never answers; the program starts anew.
void restart_app_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
