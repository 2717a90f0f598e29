#include "commands/connections_command.h"

#include "base/json_writer.h"
#include "runtime/controller_connections.h"

namespace sorvanelle {

void get_network_connections_command(DispatchContext& context, CommandCall& call) {
  auto connections = get_network_connections(context.app, context.state);
  if (!connections) return call.responder.reject(controller_error_text(connections.error()));
  // Passed on as the controller wrote it: its member order, and numbers that a
  // double would round.
  call.responder.resolve_text(to_compact_text(*connections, JsonMemberOrder::AsRead));
}

}  // namespace sorvanelle
