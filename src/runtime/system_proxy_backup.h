#pragma once
// The per-user proxy values as they were before PROXY mode changed them.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "base/json_record.h"

namespace sorvanelle {

// Each field is absent when the registry value did not exist.
struct SystemProxyBackup {
  std::optional<std::uint32_t> proxy_enable;
  std::optional<std::string> proxy_server;
  std::optional<std::string> proxy_override;
  std::optional<std::string> auto_config_url;
  std::optional<std::uint32_t> auto_detect;

  bool operator==(const SystemProxyBackup&) const = default;

  static constexpr std::string_view json_name = "SystemProxyBackup";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using B = SystemProxyBackup;
    return std::make_tuple(json_field("proxyEnable", &B::proxy_enable),
                           json_field("proxyServer", &B::proxy_server),
                           json_field("proxyOverride", &B::proxy_override),
                           json_field("autoConfigUrl", &B::auto_config_url),
                           json_field("autoDetect", &B::auto_detect));
  }
};

}  // namespace sorvanelle
