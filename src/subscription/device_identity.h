#pragma once
// The device's identity for the vendor's device limit: a random UUID kept in
// identity/hwid under the application data folder, made on the first fetch.

#include <string>

#include "base/result.h"
#include "app_handle/app.h"
#include "settings/settings_store.h"

namespace sorvanelle {

// The stored identity (trimmed), or a new one written first. Two fetches at
// once agree on one identity: a new file is only ever created, never written
// over another writer's, so the device cannot count twice against the limit.
Result<std::string, SettingsError> load_or_create_hwid(App& app);

}  // namespace sorvanelle
