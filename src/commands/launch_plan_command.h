#pragma once
// The page's question before a connection: what a start would use.

#include "commands/dispatcher.h"

namespace sorvanelle {

// get_core_launch_plan {"mode": text}: the CoreLaunchPlan for the mode; never
// fails once its argument is read.
void get_core_launch_plan_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
