#pragma once
// The core's proxy entry for one host: the lines of a single proxy named
// "selected", ready to be placed under "proxies:" of the core configuration.
// The latency checks read its `server:` (a quoted host) and `port:` (a bare
// number) lines back.

#include <string>
#include <string_view>

#include "base/result.h"
#include "config_builder/config_error.h"

namespace sorvanelle {

// `raw` is a host's raw configuration: a hysteria2 (or hy2), vless or trojan
// share link, or Xray JSON (text starting with "{"). Surrounding Unicode
// white space is ignored. Pure and reentrant: the latency workers call it
// from several threads at once.
Result<std::string, ConfigError> build_proxy_entry(std::string_view raw);

}  // namespace sorvanelle
