#pragma once
// The page's commands for the runtime log and the diagnostics report.

#include "commands/dispatcher.h"

namespace sorvanelle {

// get_runtime_log: the last 80 lines of the runtime log; never fails.
void get_runtime_log_command(DispatchContext& context, CommandCall& call);
// export_diagnostics {"now": text}: the save dialog and the report, on the
// blocking pool; answers the saved path, null when nothing was chosen, or an
// error text.
void export_diagnostics_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
