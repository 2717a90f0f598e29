#include "app/app_hooks.h"

#include "app/tray_menu.h"
#include "runtime/core_runtime.h"
#include "settings/settings_store.h"

namespace sorvanelle::app {

Result<void, std::string> setup_app(App& app, Shell& shell) {
  if (auto settings = load_settings(app); settings && settings->autostart && app.settings_effects) {
    (void)app.settings_effects->apply_autostart(*settings->autostart);
  }
  // Before anything can start a core: a kill switch left by a crashed run
  // would otherwise keep the user offline.
  if (app.settings_effects) app.settings_effects->apply_network_policy(false);
  return shell.build_tray(tray_labels(tray_language(app), false));
}

void handle_window_event(App& app, CoreRuntimeState& state, Shell& shell,
                         std::string_view window_label, WindowEvent event) {
  switch (event) {
    case WindowEvent::CloseRequested:
      (void)shell.hide_window(window_label);
      return;
    case WindowEvent::Destroyed:
      (void)stop_runtime(app, state);
      if (app.settings_effects) app.settings_effects->apply_network_policy(false);
      refresh_tray_menu(app, shell, false);
      return;
    case WindowEvent::Other:
      return;
  }
}

void drop_core_runtime_state(App& app, CoreRuntimeState& state) {
  // The process is ending: the stop's wait is bounded, so a wedged core does
  // not keep it from ending.
  (void)stop_runtime(app, state);
}

}  // namespace sorvanelle::app
