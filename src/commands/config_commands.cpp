#include "commands/config_commands.h"

#include "commands/command_args.h"
#include "config_builder/connection_plans.h"
#include "config_builder/prepare_core_config.h"

namespace sorvanelle {

void run_security_probe_command(DispatchContext&, CommandCall& call) {
  call.responder.resolve(
      to_json(security_probe(planned_core_config("tun"), planned_core_config("proxy"))));
}

void get_planned_core_config_command(DispatchContext&, CommandCall& call) {
  auto mode = read_argument<std::string>(call, "mode");
  if (!mode) return call.responder.reject(mode.error());
  call.responder.resolve(to_json(planned_core_config(*mode)));
}

void prepare_core_config_command(DispatchContext& context, CommandCall& call) {
  auto request = read_argument<PrepareCoreConfigRequest>(call, "request");
  if (!request) return call.responder.reject(request.error());
  auto prepared = prepare_core_config(context.app, *request);
  if (!prepared) return call.responder.reject(config_error_text(prepared.error()));
  call.responder.resolve(to_json(*prepared));
}

}  // namespace sorvanelle
