#pragma once
// Whether the system is connected, in which mode, through which host, and
// whether a usable core program is present. Never stored: every query asks
// the runtime and looks up the core program again.

#include <optional>
#include <string>
#include <tuple>

#include "base/json_record.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct CoreStatus {
  std::string name = "mihomo";
  bool available = false;
  bool running = false;
  std::optional<std::string> version;

  static constexpr std::string_view json_name = "CoreStatus";
  static constexpr auto json_fields() {
    return std::make_tuple(
        json_field("name", &CoreStatus::name), json_field("available", &CoreStatus::available),
        json_field("running", &CoreStatus::running), json_field("version", &CoreStatus::version));
  }
};

struct CoreSet {
  CoreStatus tun;
  CoreStatus proxy;

  static constexpr std::string_view json_name = "CoreSet";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("tun", &CoreSet::tun), json_field("proxy", &CoreSet::proxy));
  }
};

struct AppStatus {
  std::string version;
  std::string mode;
  std::string connection_state;
  std::optional<std::string> selected_host_id;
  CoreSet core;

  static constexpr std::string_view json_name = "AppStatus";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("version", &AppStatus::version),
                           json_field("mode", &AppStatus::mode),
                           json_field("connectionState", &AppStatus::connection_state),
                           json_field("selectedHostId", &AppStatus::selected_host_id),
                           json_field("core", &AppStatus::core));
  }
};

// The disconnected status; runs one core lookup.
AppStatus default_app_status(App& app);

// The status now; brings the tray in line with it.
AppStatus get_app_status(App& app, CoreRuntimeState& state);

// Stops the core (restoring the system proxy), removes the network policy and
// answers the status afterwards.
AppStatus disconnect(App& app, CoreRuntimeState& state);

}  // namespace sorvanelle
