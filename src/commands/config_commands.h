#pragma once
// The page's configuration-planning commands.

#include "commands/dispatcher.h"

namespace sorvanelle {

// run_security_probe: the three verdicts over the two connection plans.
void run_security_probe_command(DispatchContext& context, CommandCall& call);
// get_planned_core_config {"mode"}: the plan of one mode.
void get_planned_core_config_command(DispatchContext& context, CommandCall& call);
// prepare_core_config {"request": PrepareCoreConfigRequest}: writes the
// configuration of the requested mode and answers what was written.
void prepare_core_config_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
