#include "commands/connections_command.h"

#include <nlohmann/json.hpp>

#include "base/json_convert.h"
#include "runtime/controller_connections.h"

namespace sorvanelle {

void get_network_connections_command(DispatchContext& context, CommandCall& call) {
  auto connections = get_network_connections(context.app, context.state);
  if (!connections) return call.responder.reject(controller_error_text(connections.error()));
  // ordered_json keeps the controller's member order.
  call.responder.resolve(to_nlohmann<nlohmann::ordered_json>(*connections));
}

}  // namespace sorvanelle
