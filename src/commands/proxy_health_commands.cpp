#include "commands/proxy_health_commands.h"

#include "runtime/orphan_cores.h"
#include "runtime/proxy_health.h"

namespace sorvanelle {

void get_proxy_health_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(proxy_health(context.app, context.state, StaleProxyRepair::No)));
}

void repair_stale_proxy_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(proxy_health(context.app, context.state, StaleProxyRepair::Yes)));
}

void cleanup_orphan_core_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(cleanup_orphan_cores(context.app, context.state)));
}

}  // namespace sorvanelle
