#pragma once
// The Mihomo configuration document, composed from fixed line texts. It is
// the whole contract with the core: the listeners, the DNS, the TUN device
// and the rules that decide what goes through the tunnel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"

namespace sorvanelle {

// The settings the document depends on; unset fields take their defaults.
struct CoreDocumentSettings {
  std::optional<bool> bypass_ru;  // default true
  std::optional<std::vector<std::string>> excluded_apps;
  std::optional<std::vector<std::string>> custom_direct_domains;
  std::optional<std::string> split_tunneling_mode;  // "whitelist" routes apps through the proxy
  std::optional<std::string> tun_stack;             // default "system"
};

struct CoreDocumentInputs {
  std::string_view mode;         // "proxy" or "tun" (normalised)
  std::string_view secret;       // the controller secret
  std::string_view proxy_entry;  // the lines of the "selected" proxy
  std::string_view raw_config;   // for the routing rules of an Xray configuration
  CoreDocumentSettings settings;
};

std::string compose_core_document(const CoreDocumentInputs& inputs);

// Whether the final rule sends traffic direct (whitelist split tunnelling).
bool routes_final_direct(const CoreDocumentSettings& settings);

}  // namespace sorvanelle
