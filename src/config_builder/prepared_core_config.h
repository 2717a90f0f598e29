#pragma once
// The records of preparing a core configuration: the page's request, what was
// written, and core_meta.json.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/json_record.h"

namespace sorvanelle {

struct PrepareCoreConfigRequest {
  std::string mode;
  std::string host_id;
  std::string host_name;
  std::string raw_config;

  static constexpr std::string_view json_name = "PrepareCoreConfigRequest";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("mode", &PrepareCoreConfigRequest::mode),
                           json_field("hostId", &PrepareCoreConfigRequest::host_id),
                           json_field("hostName", &PrepareCoreConfigRequest::host_name),
                           json_field("rawConfig", &PrepareCoreConfigRequest::raw_config));
  }
};

struct ProxyCredentials {
  std::string username;
  std::string password;

  static constexpr std::string_view json_name = "ProxyCredentials";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("username", &ProxyCredentials::username),
                           json_field("password", &ProxyCredentials::password));
  }
};

struct PreparedCoreDiagnostics {
  std::string route_final;
  std::uint64_t outbound_count = 3;
  std::uint64_t proxy_outbound_count = 1;
  std::uint64_t balancer_member_count = 0;
  std::string inbound_mode;
  std::optional<std::string> local_endpoint;
  bool network_effect = false;

  static constexpr std::string_view json_name = "PreparedCoreDiagnostics";
  static constexpr auto json_fields() {
    using D = PreparedCoreDiagnostics;
    return std::make_tuple(json_field("routeFinal", &D::route_final),
                           json_field("outboundCount", &D::outbound_count),
                           json_field("proxyOutboundCount", &D::proxy_outbound_count),
                           json_field("balancerMemberCount", &D::balancer_member_count),
                           json_field("inboundMode", &D::inbound_mode),
                           json_field("localEndpoint", &D::local_endpoint),
                           json_field("networkEffect", &D::network_effect));
  }
};

struct PreparedCoreConfig {
  std::string core;
  std::string mode;
  std::string host_id;
  std::string host_name;
  std::string config_path;
  std::optional<std::string> protocol_config_path;
  std::string raw_config_hash;
  std::optional<ProxyCredentials> proxy_credentials;
  PreparedCoreDiagnostics diagnostics;
  std::vector<std::string> warnings;

  static constexpr std::string_view json_name = "PreparedCoreConfig";
  static constexpr auto json_fields() {
    using P = PreparedCoreConfig;
    return std::make_tuple(json_field("core", &P::core), json_field("mode", &P::mode),
                           json_field("hostId", &P::host_id), json_field("hostName", &P::host_name),
                           json_field("configPath", &P::config_path),
                           json_field("protocolConfigPath", &P::protocol_config_path),
                           json_field("rawConfigHash", &P::raw_config_hash),
                           json_field("proxyCredentials", &P::proxy_credentials),
                           json_field("diagnostics", &P::diagnostics),
                           json_field("warnings", &P::warnings));
  }
};

// core_meta.json: which core and configuration a start uses.
struct CoreMeta {
  std::string core;
  std::string binary;
  std::string config_path;

  static constexpr std::string_view json_name = "CoreMeta";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("core", &CoreMeta::core),
                           json_field("binary", &CoreMeta::binary),
                           json_field("configPath", &CoreMeta::config_path));
  }
};

}  // namespace sorvanelle
