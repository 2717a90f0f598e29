#include "config_builder/core_document.h"

#include "base/local_ports.h"
#include "base/white_space.h"
#include "config_builder/routing_rules.h"
#include "config_builder/yaml_text.h"

namespace sorvanelle {
namespace {

// The head's listeners come from base/local_ports.h, which every other reader
// of these ports uses too.
constexpr std::string_view kAfterListeners =
    "allow-lan: false\n"
    "mode: rule\n"
    "log-level: debug\n"
    "ipv6: false\n";

constexpr std::string_view kAfterSecret =
    "find-process-mode: strict\n"
    "\n"
    "sniffer:\n"
    "  enable: true\n"
    "  sniff:\n"
    "    TLS:\n"
    "      ports: [443, 8443]\n"
    "    HTTP:\n"
    "      ports: [80, 8080-8880]\n"
    "\n"
    "dns:\n"
    "  enable: true\n"
    "  ipv6: false\n"
    "  enhanced-mode: fake-ip\n"
    "  fake-ip-range: 198.18.0.1/16\n"
    "  listen: ";

constexpr std::string_view kAfterDnsListen =
    "\n"
    "  nameserver:\n"
    "    - 1.1.1.1\n"
    "    - 8.8.8.8\n"
    "\n";

constexpr std::string_view kTunAfterStack =
    "  dns-hijack:\n"
    "    - \"any:53\"\n"
    "  auto-route: true\n"
    "  auto-detect-interface: true\n"
    "\n";

constexpr std::string_view kRussiaBypass =
    "  - DOMAIN-REGEX,(^|\\.).*\\.ru$,DIRECT\n"
    "  - DOMAIN-REGEX,(^|\\.).*\\.su$,DIRECT\n"
    "  - DOMAIN-REGEX,(^|\\.).*\\.xn--p1ai$,DIRECT\n"
    "  - GEOSITE,category-gov-ru,DIRECT\n"
    "  - GEOSITE,yandex,DIRECT\n"
    "  - GEOSITE,vk,DIRECT\n"
    "  - GEOSITE,mailru,DIRECT\n"
    "  - GEOIP,ru,DIRECT\n";

}  // namespace

bool routes_final_direct(const CoreDocumentSettings& settings) {
  return settings.split_tunneling_mode && *settings.split_tunneling_mode == "whitelist";
}

std::string compose_core_document(const CoreDocumentInputs& in) {
  const CoreDocumentSettings& s = in.settings;
  const bool whitelist = routes_final_direct(s);

  std::vector<std::string> rules;
  if (s.excluded_apps) {
    for (const std::string& app : *s.excluded_apps) {
      const std::string_view name = trim_white_space(app);
      if (name.empty()) continue;
      append_rule(rules, "PROCESS-NAME", name, whitelist ? "selected" : "DIRECT");
    }
  }
  if (s.custom_direct_domains) {
    for (const std::string& domain : *s.custom_direct_domains) {
      const std::string_view item = trim_white_space(domain);
      if (item.empty()) continue;
      append_domain_rule(rules, item, "DIRECT");
    }
  }
  for (auto& line : xray_routing_rule_lines(in.raw_config)) rules.push_back(std::move(line));

  std::string doc;
  doc.reserve(2048 + in.proxy_entry.size());
  doc += "port: " + std::to_string(local_ports::kHttpProxy) + "\n";
  doc += "socks-port: " + std::to_string(local_ports::kSocksProxy) + "\n";
  doc += "mixed-port: " + std::to_string(local_ports::kMixedProxy) + "\n";
  doc += kAfterListeners;
  doc += "external-controller: ";
  doc += local_ports::kControllerEndpoint;
  doc += "\n";
  doc += "secret: \"";
  doc += in.secret;
  doc += "\"\n";
  doc += kAfterSecret;
  doc += local_ports::kDnsEndpoint;
  doc += kAfterDnsListen;
  if (in.mode == "tun") {
    doc += "tun:\n  enable: true\n  stack: ";
    const std::string_view stack = s.tun_stack ? std::string_view(*s.tun_stack) : "system";
    doc += yaml_bare_or_quoted(stack);
    doc += "\n";
    doc += kTunAfterStack;
  }
  doc += "proxies:\n";
  doc += in.proxy_entry;
  doc += "\nrules:\n  - GEOIP,private,DIRECT\n";
  for (const auto& line : rules) doc += line;
  if (s.bypass_ru.value_or(true)) doc += kRussiaBypass;
  doc += whitelist ? "  - MATCH,DIRECT\n" : "  - MATCH,selected\n";
  return doc;
}

}  // namespace sorvanelle
