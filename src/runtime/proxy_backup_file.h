#pragma once
// system-proxy-backup.json: the user's proxy values saved while PROXY mode
// has changed them. It outlives a crash, which is what lets a later run put
// the values back.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "runtime/system_proxy_backup.h"
#include "app_handle/app.h"

namespace sorvanelle {

// <app data>/system-proxy-backup.json, or <temp>/SorvanelleVPN/... when the
// application data folder does not resolve.
std::filesystem::path proxy_backup_path(App& app);

// Creates the folder, then writes the record whole and atomically: the five
// keys in order, absent values as null, two-space indentation, no final line
// feed. The error is the failure's text.
Result<void, std::string> write_proxy_backup(const std::filesystem::path& path,
                                             const SystemProxyBackup& values);

// The record from the object form (any key order, missing keys absent) or
// the five-element array form; the error is the system's or the JSON
// reader's text.
Result<SystemProxyBackup, std::string> read_proxy_backup(const std::filesystem::path& path);

}  // namespace sorvanelle
