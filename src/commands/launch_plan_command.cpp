#include "commands/launch_plan_command.h"

#include "commands/command_args.h"
#include "core/launch_plan.h"

namespace sorvanelle {

void get_core_launch_plan_command(DispatchContext& context, CommandCall& call) {
  auto mode = read_argument<std::string>(call, "mode");
  if (!mode) return call.responder.reject(mode.error());
  call.responder.resolve(to_json(start_preflight(context.app, *mode)));
}

}  // namespace sorvanelle
