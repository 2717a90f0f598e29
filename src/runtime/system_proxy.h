#pragma once
// The per-user WinINet proxy settings: reading the five values, pointing them
// at the core's local HTTP proxy, and putting the user's own values back.
//
// The key is opened and closed within each operation, so no handle is ever
// shared between threads or kept across a crash.

#include <string>

#include "base/result.h"
#include "runtime/core_runtime_state.h"
#include "runtime/system_proxy_backup.h"
#include "app_handle/app.h"

namespace sorvanelle {

enum class ProxySettingsErrorKind {
  Open,    // the settings key could not be opened
  Read,    // a value could not be read, or has a type we cannot use
  Write,   // a value could not be written or deleted
  Notify,  // WinINet was not told about the change
};

struct ProxySettingsError {
  ProxySettingsErrorKind kind;
  std::string detail;  // the system's text; not shown for Notify
};

// "failed to read Windows proxy settings: {detail}" and so on.
std::string proxy_settings_error_text(const ProxySettingsError& error);

// The settings key below HKEY_CURRENT_USER, unmasked (see system_proxy.cpp
// for why it is kept masked).
std::string proxy_settings_key_path();

// The five values as they are now; absent fields are values that do not exist.
Result<SystemProxyBackup, ProxySettingsError> read_system_proxy(App& app);

// The values worth restoring later, given the ones found before a switch.
// Values that already route through our endpoint, enabled, are the leftover
// of a run that ended without restoring: the user's own are lost by then, and
// re-installing these would leave a proxy with nothing behind it. They give
// "proxy off" with every other value absent instead, a direct connection.
SystemProxyBackup proxy_values_to_restore(SystemProxyBackup found);

// Points the settings at 127.0.0.1:20809. `previous` is what
// proxy_values_to_restore made of the values read before; a failure part-way
// applies it back before the failure is returned.
Result<void, ProxySettingsError> switch_system_proxy(App& app, const SystemProxyBackup& previous);

// read_system_proxy, then switch_system_proxy; answers the values to restore.
Result<SystemProxyBackup, ProxySettingsError> enable_system_proxy(App& app);

// Writes each present value and deletes each absent one, then notifies.
Result<void, ProxySettingsError> apply_proxy_settings(App& app, const SystemProxyBackup& values);

// Puts the runtime's previous values back and deletes its backup file. Never
// fails: the outcome is a suffix for the caller's message, empty when there
// was nothing to restore. The backup file stays when the restore fails, so a
// later repair can still use it.
std::string restore_system_proxy(App& app, ManagedRuntime& runtime);

}  // namespace sorvanelle
