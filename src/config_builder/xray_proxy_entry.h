#pragma once
// The core's proxy entry from Xray JSON: one outbound, or a configuration
// whose "outbounds" hold it. Writes the same entry as a share link would.

#include <string>

#include "base/json_value.h"
#include "base/result.h"
#include "config_builder/config_error.h"

namespace sorvanelle {

// Fails only with UnsupportedFormat: `config` is no object, or names no
// protocol and has no vless, hysteria, hysteria2 or trojan outbound. Missing
// or mistyped fields fall back to an empty text, 0, or no line.
Result<std::string, ConfigError> build_proxy_entry_from_xray(const JsonValue& config);

}  // namespace sorvanelle
