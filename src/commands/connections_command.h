#pragma once
// The page's view of what the running core carries. A task: the controller
// may take up to its deadline to answer, which must not hold the event loop.

#include "commands/dispatcher.h"

namespace sorvanelle {

// get_network_connections: the controller's answer as it came, or an error text.
void get_network_connections_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
