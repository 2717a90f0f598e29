#pragma once
// Where the core's files live, so that the configuration writer, the runtime,
// the policy and the log reader agree on them.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "app_handle/app.h"

namespace sorvanelle {

// "proxy" for any text equal to it ignoring ASCII letter case; "tun" for
// every other text, the empty one included.
std::string normalize_core_mode(std::string_view mode);

// <app data>/core, or the resolver's text when the application data folder
// does not resolve (callers report it as their own app-data error). Creates
// nothing.
Result<std::filesystem::path, std::string> core_dir(App& app);

// <core folder>/mihomo-{mode}.yaml, the mode normalized first. When the
// application data folder does not resolve, the core folder is
// <temp>/SorvanelleVPN/core instead, so this always answers.
std::filesystem::path core_config_path(App& app, std::string_view mode);

// <app data>/logs/mihomo-current.log, or under <temp>/SorvanelleVPN when the
// application data folder does not resolve. Creates nothing.
std::filesystem::path planned_runtime_log_path(App& app);

// The same path after creating its folder, or why the folder cannot be made.
Result<std::filesystem::path, std::string> runtime_log_path(App& app);

}  // namespace sorvanelle
