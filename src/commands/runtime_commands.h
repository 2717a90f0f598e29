#pragma once
// The page's commands over the core runtime and the application status.

#include "commands/dispatcher.h"

namespace sorvanelle {

void get_app_status_command(DispatchContext& context, CommandCall& call);
void disconnect_command(DispatchContext& context, CommandCall& call);
// start_core {"request": StartCoreRequest}
void start_core_command(DispatchContext& context, CommandCall& call);
// stop_core: on success the policy is removed and the tray refreshed.
void stop_core_command(DispatchContext& context, CommandCall& call);
void get_core_runtime_status_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
