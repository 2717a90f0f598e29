#include "commands/external_ip_commands.h"

#include "runtime/external_ip.h"

namespace sorvanelle {

void check_external_ip_via_proxy_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(external_ip_via_proxy(context.app)));
}

void check_external_route_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(check_external_route(context.app, context.state)));
}

}  // namespace sorvanelle
