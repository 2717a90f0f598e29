#include "commands/restart_commands.h"

#include "runtime/runtime_error.h"

namespace sorvanelle {
namespace {

std::string elevation_failed(std::string detail) {
  return runtime_error_text(RuntimeError{RuntimeErrorKind::ElevationFailed, std::move(detail)});
}

}  // namespace

void restart_as_admin_command(DispatchContext& context, CommandCall& call) {
  App& app = context.app;
  // The command-line tool started elevated without arguments would only print
  // its usage; there is no program here to hand over to.
  if (!app.desktop_program) {
    return call.responder.reject("restart_as_admin needs the desktop program");
  }
  auto program = app.desktop_program();
  if (!program) return call.responder.reject(elevation_failed(program.error()));
  const std::intptr_t code = app.start_elevated ? app.start_elevated(*program) : 0;
  if (code <= 32) {
    return call.responder.reject(
        elevation_failed("ShellExecuteW returned code " + std::to_string(code)));
  }
  // The exit leaves through the program's own clean-up, which stops a core
  // still running with its proxy put back; nothing is undone before it.
  if (app.exit_program) app.exit_program(0);
  call.responder.resolve(nullptr);
}

void restart_app_command(DispatchContext& context, CommandCall& call) {
  if (!context.app.restart_program) {
    // Without the desktop program there is nothing to start anew, and a call
    // that never answers would leave its caller waiting for good.
    return call.responder.reject("restart_app needs the desktop program");
  }
  context.app.restart_program();
}

}  // namespace sorvanelle
