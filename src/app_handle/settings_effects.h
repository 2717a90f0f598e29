#pragma once
// What saving the settings sets off elsewhere: the logon task, the network
// policy and the tray. Each is owned by its own module; the settings store
// only calls through this interface, in the order the store defines.

#include <string>

#include "base/result.h"

namespace sorvanelle {

struct CoreRuntimeState;

class SettingsEffects {
 public:
  virtual ~SettingsEffects() = default;
  // Creates or deletes the logon task. Callers ignore the result.
  virtual Result<void, std::string> apply_autostart(bool enabled) = 0;
  // Whether the core runs; reaps a core that has exited.
  virtual bool core_running(CoreRuntimeState& state) = 0;
  // Kill switch and DNS-leak policy on while the core runs, off otherwise.
  virtual void apply_network_policy(bool core_running) = 0;
  virtual void refresh_tray_menu(bool core_running) = 0;
};

// No effects at all: the core never runs and nothing else happens. For the
// benchmarks, which measure the store and the writer alone.
class NoSettingsEffects final : public SettingsEffects {
 public:
  Result<void, std::string> apply_autostart(bool) override { return {}; }
  bool core_running(CoreRuntimeState&) override { return false; }
  void apply_network_policy(bool) override {}
  void refresh_tray_menu(bool) override {}
};

}  // namespace sorvanelle
