#pragma once
// What a host's raw configuration (a share link, a Clash line or Xray JSON)
// tells before anything is built from it: its description, whether a
// connection can be made from it, and which of two candidate texts to keep.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace sorvanelle {

// The description carried inside the raw configuration (the JSON "meta" or
// "serverDescription" members, or the link's query), else the kind's own.
std::optional<std::string> server_description_of(std::string_view raw, std::string_view kind);

// The description members of a host object or outbound: "meta" with a string
// "serverDescription", else "serverDescription", else (only when that member
// is missing) "server_description"; each shown through decode_description_text.
std::optional<std::string> description_of_object(const JsonValue& object);

// Only what the configuration builder can turn into a proxy counts: vless,
// hysteria2 and trojan links, Xray JSON with a passing outbound, and smart
// groups with at least one usable member.
bool is_usable_raw_config(std::string_view text);

// Whether one Xray outbound names a known protocol, with the address and
// credentials that vless and hysteria2 cannot do without.
bool passes_xray_outbound_test(const JsonValue& outbound);

// {"outbounds":[outbound]} as compact JSON with sorted members.
std::string wrap_xray_outbound(const JsonValue& outbound);

// The label's own text when it can be used, else the matched host's
// configuration, else the label's text after all.
std::string choose_raw_config(std::string_view label_raw,
                              const std::optional<std::string>& matched);

}  // namespace sorvanelle
