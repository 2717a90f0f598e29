#pragma once
// The page's commands for the system proxy's health and for leftover cores.
// None takes an argument.

#include "commands/dispatcher.h"

namespace sorvanelle {

// get_proxy_health: the health, without changing anything.
void get_proxy_health_command(DispatchContext& context, CommandCall& call);
// repair_stale_proxy: the health, after putting a stale proxy back from the
// backup file when there is one.
void repair_stale_proxy_command(DispatchContext& context, CommandCall& call);
// cleanup_orphan_core: ends our cores outside the runtime; answers what was
// ended, what was not and the health afterwards.
void cleanup_orphan_core_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
