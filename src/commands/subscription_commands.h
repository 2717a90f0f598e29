#pragma once
// The page's subscription command; it runs as a task.

#include "commands/dispatcher.h"

namespace sorvanelle {

// fetch_subscription {"request": {"url", "mode"}}
void fetch_subscription_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
