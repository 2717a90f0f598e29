#include "commands/runtime_commands.h"

#include "commands/command_args.h"
#include "runtime/app_status.h"
#include "runtime/core_runtime.h"

namespace sorvanelle {

void get_app_status_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(get_app_status(context.app, context.state)));
}

void disconnect_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(disconnect(context.app, context.state)));
}

void start_core_command(DispatchContext& context, CommandCall& call) {
  auto request = read_argument<StartCoreRequest>(call, "request");
  if (!request) return call.responder.reject(request.error());
  auto status = start_core(context.app, context.state, *request);
  if (!status) return call.responder.reject(runtime_error_text(status.error()));
  call.responder.resolve(to_json(*status));
}

void stop_core_command(DispatchContext& context, CommandCall& call) {
  auto status = stop_runtime(context.app, context.state);
  if (!status) return call.responder.reject(runtime_error_text(status.error()));
  if (SettingsEffects* effects = context.app.settings_effects) {
    effects->apply_network_policy(false);
    effects->refresh_tray_menu(false);
  }
  call.responder.resolve(to_json(*status));
}

void get_core_runtime_status_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(check_runtime(context.app, context.state)));
}

}  // namespace sorvanelle
