#include "config_builder/connection_plans.h"

#include "base/local_ports.h"
#include "core/core_paths.h"

namespace sorvanelle {
namespace {

bool is_loopback_http(const PlannedInbound& in, std::string_view tag, bool requires_auth) {
  return in.tag == tag && in.protocol == "http" && in.requires_auth == requires_auth &&
         !in.udp_enabled && in.listen == "127.0.0.1" && !in.allow_lan;
}

}  // namespace

PlannedCoreConfig planned_core_config(std::string_view mode) {
  if (normalize_core_mode(mode) == "proxy") {
    return PlannedCoreConfig{
        "proxy",
        "mihomo",
        {{"system-http", "http", std::string(local_ports::kLoopback),
          "fixed-" + std::to_string(local_ports::kHttpProxy), false, false, false},
         {"system-socks", "socks", std::string(local_ports::kLoopback),
          "fixed-" + std::to_string(local_ports::kSocksProxy), false, true, false}},
        true,
        true,
        {"PROXY mode uses Mihomo HTTP and SOCKS5 inbounds on loopback only.",
         "Manual diagnostic proxy utilizes standard API endpoints."}};
  }
  return PlannedCoreConfig{"tun",
                           "mihomo",
                           {},
                           true,
                           true,
                           {"TUN mode uses Mihomo native wintun interface.",
                            "Routes and DNS queries are automatically hijacked and processed by "
                            "Mihomo."}};
}

std::vector<SecurityProbeResult> security_probe(const PlannedCoreConfig& tun,
                                                const PlannedCoreConfig& proxy) {
  std::vector<SecurityProbeResult> results;

  bool exposes_proxy = false;
  for (const auto& in : tun.local_inbounds) {
    if (in.protocol == "socks" || in.protocol == "http" || in.protocol == "mixed")
      exposes_proxy = true;
  }
  results.push_back(exposes_proxy
                        ? SecurityProbeResult{"TUN local proxy", "failed",
                                              "Planned TUN config exposes a local proxy."}
                        : SecurityProbeResult{"TUN local proxy", "passed",
                                              "Planned TUN config exposes no SOCKS/HTTP inbound."});

  bool system_inbound = false, manual_inbound = false;
  for (const auto& in : proxy.local_inbounds) {
    if (is_loopback_http(in, "system-http", false)) system_inbound = true;
    if (is_loopback_http(in, "local-http", true)) manual_inbound = true;
  }
  results.push_back(
      system_inbound && manual_inbound
          ? SecurityProbeResult{"PROXY system HTTP", "warning",
                                "Windows system proxy uses HTTP-only loopback without auth "
                                "prompts; manual diagnostic proxy keeps per-session auth."}
          : SecurityProbeResult{"PROXY system HTTP", "failed",
                                "Planned PROXY config is missing the HTTP-only system inbound or "
                                "the authenticated manual inbound."});

  if (!tun.controller_api_enabled && !proxy.controller_api_enabled) {
    results.push_back(
        {"Controller API", "passed", "Controller APIs are disabled in the current baseline."});
  } else if (tun.controller_requires_secret && proxy.controller_requires_secret) {
    results.push_back({"Controller API", "passed", "Controller APIs require secrets."});
  } else {
    results.push_back(
        {"Controller API", "failed", "A controller API is enabled without required secret."});
  }
  return results;
}

}  // namespace sorvanelle
