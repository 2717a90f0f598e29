#include "runtime/proxy_health.h"

#include <system_error>

#include "base/port_text.h"
#include "platform/error_text.h"
#include "runtime/local_endpoint.h"
#include "runtime/orphan_cores.h"
#include "runtime/proxy_backup_file.h"
#include "runtime/system_proxy.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kListenerProbeLimit{250};

// The port after the last ':' as the endpoint's reader would take it:
// decimal digits, optionally after one '+', at most 65535.
std::optional<std::uint16_t> endpoint_port(std::string_view endpoint) {
  const auto colon = endpoint.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return parse_port_text(endpoint.substr(colon + 1), LeadingPlus::Allowed);
}

// The probe always goes to 127.0.0.1: the only listener that can serve the
// system proxy we set is the core on this machine, whatever host is named.
bool listener_ready(const std::optional<std::string>& endpoint) {
  if (!endpoint) return false;
  const auto port = endpoint_port(*endpoint);
  return port && wait_port_ready(*port, kListenerProbeLimit);
}

struct Repair {
  bool done = false;
  std::string failure;  // when not done
};

Repair restore_from_backup(App& app, const fs::path& backup) {
  auto values = read_proxy_backup(backup);
  if (!values) return {false, std::move(values).error()};
  auto applied = apply_proxy_settings(app, *values);
  if (!applied) return {false, proxy_settings_error_text(applied.error())};
  std::error_code error;
  fs::remove(backup, error);
  if (error) return {false, platform::error_text(error)};
  return {true, {}};
}

void set_state(ProxyHealthStatus& health, std::string state, std::string message) {
  health.state = std::move(state);
  health.message = std::move(message);
}

// After a repair the flags describe the registry as it is now; after a
// failed one, as measured, with the stale proxy still there.
void repair_from_backup(App& app, const fs::path& backup, ProxyHealthStatus& health) {
  Repair outcome = restore_from_backup(app, backup);
  if (!outcome.done) {
    health.stale_proxy_detected = true;
    set_state(health, "restore_failed",
              "stale Sorvanelle system proxy detected but restore failed: " + outcome.failure);
    return;
  }
  health.system_proxy_enabled = false;
  health.system_proxy_matches_sorvanelle = false;
  health.listener_ready = false;
  health.stale_proxy_detected = false;
  health.managed_backup_available = false;
  health.repaired = true;
  set_state(health, "repaired", "stale Sorvanelle system proxy was restored from backup");
}

}  // namespace

ProxyHealthStatus proxy_health(App& app, CoreRuntimeState& state, StaleProxyRepair repair) {
  return proxy_health_for(app, check_runtime(app, state), repair);
}

ProxyHealthStatus proxy_health_for(App& app, const CoreRuntimeStatus& status,
                                   StaleProxyRepair repair) {
  ProxyHealthStatus health;
  health.runtime_running = status.running;

  auto current = read_system_proxy(app);
  if (!current) {
    health.proxy_endpoint = status.proxy_endpoint;
    set_state(health, "unknown",
              "failed to read Windows system proxy: " + proxy_settings_error_text(current.error()));
    return health;
  }

  const bool enabled = current->proxy_enable.value_or(0) != 0;
  const bool names_own_endpoint =
      current->proxy_server && is_own_proxy_server(*current->proxy_server);

  std::vector<std::uint32_t> orphans = scan_core_processes(app);
  if (status.pid) std::erase(orphans, *status.pid);

  const fs::path backup_path = proxy_backup_path(app);
  std::error_code ignored;
  const bool backup = fs::exists(backup_path, ignored);

  if (status.proxy_endpoint) {
    health.proxy_endpoint = status.proxy_endpoint;
  } else if (names_own_endpoint) {
    health.proxy_endpoint = std::string(local_ports::kHttpProxyEndpoint);
  }

  const bool matches = enabled && names_own_endpoint;
  health.listener_ready = listener_ready(health.proxy_endpoint);
  const bool served = status.running && health.listener_ready;

  health.system_proxy_enabled = enabled;
  health.system_proxy_matches_sorvanelle = matches;
  health.managed_backup_available = backup;
  health.orphan_core_pids = std::move(orphans);

  if (matches && served) {
    set_state(health, "ok", "system proxy is routed through managed Sorvanelle runtime");
  } else if (matches && backup && repair == StaleProxyRepair::Yes) {
    repair_from_backup(app, backup_path, health);
  } else if (matches && backup) {
    health.stale_proxy_detected = true;
    set_state(health, "stale_proxy", "stale Sorvanelle system proxy detected; backup is available");
  } else if (matches) {
    health.stale_proxy_detected = true;
    set_state(health, "stale_proxy_no_backup",
              "stale Sorvanelle system proxy detected without a managed backup");
  } else if (names_own_endpoint && backup && !status.running && repair == StaleProxyRepair::Yes) {
    // Our endpoint with the user's "ProxyEnable" still as it was: a switch
    // that ended before its last write, having already replaced the user's
    // server (and maybe the bypass list, script and detection).
    repair_from_backup(app, backup_path, health);
  } else if (status.running) {
    set_state(health, "proxy_not_enabled",
              "Mihomo is running but Windows system proxy is not routed through Sorvanelle");
  } else if (!health.orphan_core_pids.empty()) {
    set_state(health, "orphan_core",
              "Sorvanelle Mihomo process exists outside the current runtime");
  } else if (enabled) {
    set_state(health, "external_proxy", "Windows system proxy is enabled by another configuration");
  } else {
    set_state(health, "idle", "Windows system proxy is not enabled");
  }
  return health;
}

}  // namespace sorvanelle
