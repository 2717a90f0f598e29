#pragma once
// Core processes of this application that the runtime does not hold: a core
// an earlier run left behind keeps its ports and can keep a stale proxy
// looking alive.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "platform/process_table.h"
#include "runtime/core_runtime_state.h"
#include "runtime/proxy_health.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct OrphanCleanupResult {
  std::vector<std::uint32_t> killed_pids;
  std::vector<std::string> failed;  // "{pid}: {reason}", one per process not ended
  ProxyHealthStatus health;         // measured after the cleanup

  static constexpr std::string_view json_name = "OrphanCleanupResult";
  static constexpr auto json_fields() {
    using R = OrphanCleanupResult;
    return std::make_tuple(json_field("killedPids", &R::killed_pids),
                           json_field("failed", &R::failed), json_field("health", &R::health));
  }
};

// The lowercased texts of which an image path of ours carries at least one:
// the application data folder (or the temporary fallback folder), the
// application identifier, "mihomo-proxy.yaml", "mihomo-tun.yaml" and
// "sorvanelle", in that order.
std::vector<std::string> core_process_marks(App& app);

// An image path that, lowercased, ends with "mihomo.exe" and contains a mark.
bool is_app_core_image(std::string_view image_path, const std::vector<std::string>& marks);

// The ids of the entries that are cores of ours, in the order given; id 0
// (the system's idle process) never is.
std::vector<std::uint32_t> find_app_core_process(const std::vector<platform::ProcessEntry>& entries,
                                                 const std::vector<std::string>& marks);

// Every core process of ours, in the system's order; empty when the
// processes cannot be listed.
std::vector<std::uint32_t> scan_core_processes(App& app);

// Ends, with "taskkill /PID <id> /T /F", every core of ours except the one
// the runtime holds, then measures the health again. A process whose image
// path no longer carries the marks when its turn comes (it ended, and its id
// may belong to another program by now) is left alone. Never fails.
OrphanCleanupResult cleanup_orphan_cores(App& app, CoreRuntimeState& state);

}  // namespace sorvanelle
