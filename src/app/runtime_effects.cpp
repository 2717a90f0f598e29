/*
 * Forwards each settings effect to the free function that carries it out on the held App, or to
 * the tray callback given through use_tray.
 */
#include "app/runtime_effects.h"

#include "runtime/core_runtime.h"
#include "runtime/network_policy.h"
#include "system/logon_task.h"

namespace sorvanelle::app {

Result<void, std::string> RuntimeEffects::apply_autostart(bool enabled) {
  // The qualified name is needed: a bare apply_autostart would find this member first.
  return sorvanelle::apply_autostart(app_, enabled);
}

bool RuntimeEffects::core_running(CoreRuntimeState& state) {
  return check_runtime(app_, state).running;
}

void RuntimeEffects::apply_network_policy(bool core_running) {
  sorvanelle::apply_network_policy(app_, core_running);
}

void RuntimeEffects::refresh_tray_menu(bool core_running) {
  if (tray_refresh_) tray_refresh_(core_running);
}

}  // namespace sorvanelle::app
