#pragma once
// The one piece of state shared between commands: the slot of the running
// core. It is created empty when the program starts and lives as long as the
// process; every reader and writer of it takes `lock`.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "runtime/system_proxy_backup.h"

namespace sorvanelle {

// The core this process started and still owns.
struct ManagedRuntime {
  std::unique_ptr<platform::ChildProcess> child;
  std::string core;  // always "mihomo"
  std::string mode;  // "proxy" or "tun"
  std::string host_id;
  std::string log_path;
  std::optional<std::filesystem::path> backup_path;  // PROXY mode only
  std::optional<SystemProxyBackup> previous_proxy;   // PROXY mode only, until put back
};

struct CoreRuntimeState {
  std::mutex lock;
  std::optional<ManagedRuntime> running;
};

}  // namespace sorvanelle
