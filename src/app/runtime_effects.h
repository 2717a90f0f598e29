#pragma once
// What saving the settings sets off, in the running program: the logon task
// follows the autostart setting, the runtime is asked whether the core runs
// and the network policy follows. The tray belongs to the desktop shell; in a
// program without one (the command-line tool) that step does nothing.

#include <functional>

#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"
#include "app_handle/settings_effects.h"

namespace sorvanelle::app {

class RuntimeEffects final : public SettingsEffects {
 public:
  explicit RuntimeEffects(App& app) : app_(app) {}
  Result<void, std::string> apply_autostart(bool enabled) override;
  bool core_running(CoreRuntimeState& state) override;
  void apply_network_policy(bool core_running) override;
  void refresh_tray_menu(bool core_running) override;

  // The desktop shell's tray refresh, once the shell exists.
  void use_tray(std::function<void(bool connected)> refresh) { tray_refresh_ = std::move(refresh); }

 private:
  App& app_;
  std::function<void(bool connected)> tray_refresh_;
};

}  // namespace sorvanelle::app
