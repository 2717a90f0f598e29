#pragma once
// What each mode opens on the machine, and a fixed set of safety verdicts
// over those plans. Constant: nothing here depends on the settings, the host
// or the disk.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"

namespace sorvanelle {

struct PlannedInbound {
  std::string tag;
  std::string protocol;
  std::string listen;
  std::string port_strategy;
  bool requires_auth = false;
  bool udp_enabled = false;
  bool allow_lan = false;

  static constexpr std::string_view json_name = "PlannedInbound";
  static constexpr auto json_fields() {
    using I = PlannedInbound;
    return std::make_tuple(
        json_field("tag", &I::tag), json_field("protocol", &I::protocol),
        json_field("listen", &I::listen), json_field("portStrategy", &I::port_strategy),
        json_field("requiresAuth", &I::requires_auth), json_field("udpEnabled", &I::udp_enabled),
        json_field("allowLan", &I::allow_lan));
  }
};

struct PlannedCoreConfig {
  std::string mode;
  std::string core;
  std::vector<PlannedInbound> local_inbounds;
  bool controller_api_enabled = false;
  bool controller_requires_secret = false;
  std::vector<std::string> notes;

  static constexpr std::string_view json_name = "PlannedCoreConfig";
  static constexpr auto json_fields() {
    using P = PlannedCoreConfig;
    return std::make_tuple(json_field("mode", &P::mode), json_field("core", &P::core),
                           json_field("localInbounds", &P::local_inbounds),
                           json_field("controllerApiEnabled", &P::controller_api_enabled),
                           json_field("controllerRequiresSecret", &P::controller_requires_secret),
                           json_field("notes", &P::notes));
  }
};

struct SecurityProbeResult {
  std::string name;
  std::string status;  // "passed", "failed" or "warning"
  std::string message;

  static constexpr std::string_view json_name = "SecurityProbeResult";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("name", &SecurityProbeResult::name),
                           json_field("status", &SecurityProbeResult::status),
                           json_field("message", &SecurityProbeResult::message));
  }
};

// The PROXY plan when `mode` is "proxy" in any ASCII letter case, else TUN.
PlannedCoreConfig planned_core_config(std::string_view mode);

// The three verdicts over the two given plans, in order.
std::vector<SecurityProbeResult> security_probe(const PlannedCoreConfig& tun,
                                                const PlannedCoreConfig& proxy);

}  // namespace sorvanelle
