#include "runtime/app_status.h"

#include "build_settings.h"
#include "core/core_binary.h"
#include "runtime/core_runtime.h"

namespace sorvanelle {

AppStatus default_app_status(App& app) {
  AppStatus status;
  status.version = build::kVersion;
  status.mode = "proxy";
  status.connection_state = "disconnected";
  const bool available = find_core_binary(app).has_value();
  status.core.tun.available = available;
  status.core.proxy.available = available;
  return status;
}

AppStatus get_app_status(App& app, CoreRuntimeState& state) {
  const CoreRuntimeStatus runtime = check_runtime(app, state);
  if (!runtime.running) {
    if (app.settings_effects) app.settings_effects->refresh_tray_menu(false);
    return default_app_status(app);
  }
  AppStatus status = default_app_status(app);
  status.mode = runtime.mode;
  status.connection_state = "connected";
  status.selected_host_id = runtime.host_id;
  if (runtime.mode == "tun") {
    status.core.tun.running = true;
  } else if (runtime.mode == "proxy") {
    status.core.proxy.running = true;
  }
  if (app.settings_effects) app.settings_effects->refresh_tray_menu(true);
  return status;
}

AppStatus disconnect(App& app, CoreRuntimeState& state) {
  (void)stop_runtime(app, state);
  if (app.settings_effects) app.settings_effects->apply_network_policy(false);
  return get_app_status(app, state);
}

}  // namespace sorvanelle
