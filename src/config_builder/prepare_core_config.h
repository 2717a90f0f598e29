#pragma once
// Writing the configuration of one mode, with a fresh controller secret, and
// core_meta.json beside it, into the core folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config_builder/config_error.h"
#include "config_builder/prepared_core_config.h"
#include "app_handle/app.h"

namespace sorvanelle {

Result<PreparedCoreConfig, ConfigError> prepare_core_config(
    App& app, const PrepareCoreConfigRequest& request);

// 64-bit FNV-1a of the bytes, as 16 lowercase hexadecimal digits.
std::string raw_config_hash(std::string_view raw_config);

}  // namespace sorvanelle
