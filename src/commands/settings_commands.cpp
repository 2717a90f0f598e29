#include "commands/settings_commands.h"

#include "commands/command_args.h"
#include "settings/settings_store.h"
#include "system/logon_task.h"

namespace sorvanelle {

void get_settings_command(DispatchContext& context, CommandCall& call) {
  auto settings = load_settings(context.app);
  if (!settings) return call.responder.reject(settings_error_text(settings.error()));
  call.responder.resolve(to_json(*settings));
}

void save_settings_command(DispatchContext& context, CommandCall& call) {
  auto settings = read_argument<AppSettings>(call, "settings");
  if (!settings) return call.responder.reject(settings.error());

  auto saved = save_settings_file(context.app, *settings);
  if (!saved) return call.responder.reject(settings_error_text(saved.error()));

  if (SettingsEffects* effects = context.app.settings_effects) {
    const bool running = effects->core_running(context.state);
    effects->apply_network_policy(running);
    effects->refresh_tray_menu(running);
  }
  call.responder.resolve(to_json(*saved));
}

void is_autostart_launch_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(is_autostart_launch(context.app));
}

}  // namespace sorvanelle
