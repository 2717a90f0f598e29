#pragma once
// Whether the system proxy and the running core agree, and the repair of a
// system proxy that a crash left pointing at a core that is gone.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "runtime/core_runtime.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct ProxyHealthStatus {
  // "ok", "repaired", "restore_failed", "stale_proxy", "stale_proxy_no_backup",
  // "proxy_not_enabled", "orphan_core", "external_proxy", "idle" or "unknown".
  std::string state;
  bool runtime_running = false;
  bool system_proxy_enabled = false;             // "ProxyEnable" exists and is nonzero
  bool system_proxy_matches_sorvanelle = false;  // enabled, and the server is our endpoint
  std::optional<std::string> proxy_endpoint;     // the endpoint judged
  bool listener_ready = false;                   // its port accepted within 250 ms
  bool stale_proxy_detected = false;             // ours, but nothing managed serves it
  bool managed_backup_available = false;         // system-proxy-backup.json exists
  std::vector<std::uint32_t> orphan_core_pids;   // our cores outside the runtime
  bool repaired = false;                         // this call put the saved values back
  std::string message;

  bool operator==(const ProxyHealthStatus&) const = default;

  static constexpr std::string_view json_name = "ProxyHealthStatus";
  static constexpr auto json_fields() {
    using S = ProxyHealthStatus;
    return std::make_tuple(
        json_field("state", &S::state), json_field("runtimeRunning", &S::runtime_running),
        json_field("systemProxyEnabled", &S::system_proxy_enabled),
        json_field("systemProxyMatchesSorvanelle", &S::system_proxy_matches_sorvanelle),
        json_field("proxyEndpoint", &S::proxy_endpoint),
        json_field("listenerReady", &S::listener_ready),
        json_field("staleProxyDetected", &S::stale_proxy_detected),
        json_field("managedBackupAvailable", &S::managed_backup_available),
        json_field("orphanCorePids", &S::orphan_core_pids), json_field("repaired", &S::repaired),
        json_field("message", &S::message));
  }
};

enum class StaleProxyRepair {
  No,   // only diagnose
  Yes,  // a stale proxy with a backup file is put back from that file
};

// Takes the runtime lock only inside check_runtime; the registry read, the
// process scan, the listener probe and the repair run without it. Never fails.
ProxyHealthStatus proxy_health(App& app, CoreRuntimeState& state, StaleProxyRepair repair);

// The same judgement from a runtime status already taken.
ProxyHealthStatus proxy_health_for(App& app, const CoreRuntimeStatus& status,
                                   StaleProxyRepair repair);

}  // namespace sorvanelle
