#pragma once
// The page's restarts: through the elevation prompt, and the plain one. Both
// run inline on the event-loop thread.

#include "commands/dispatcher.h"

namespace sorvanelle {

// restart_as_admin: null once the elevated desktop program started (this one
// then exits), or "elevation failed: ...". Without a desktop program (the
// command-line tool): "restart_as_admin needs the desktop program".
void restart_as_admin_command(DispatchContext& context, CommandCall& call);
// restart_app: never answers; the program starts anew. Without a desktop
// program: "restart_app needs the desktop program".
void restart_app_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
