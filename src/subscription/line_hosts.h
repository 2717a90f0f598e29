#pragma once
// Hosts from single lines of a subscription: share links and Clash "name:"
// lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "subscription/host_snapshot.h"

namespace sorvanelle {

// A share link of the schemes vless, vmess, trojan, ss, http, socks,
// hysteria2 or hy2 (any letter case); none for anything else. `index` is the
// number of hosts taken before it, for the id and for naming nameless links.
std::optional<HostSnapshot> host_from_share_link(std::string_view link, std::size_t index);

// The protocol label host_from_share_link would give `link`, for readers that
// need nothing else of it; none where it would give no host.
std::optional<std::string> share_link_protocol_of(std::string_view link);

// A Clash YAML line "- name: X" or "name: X"; none for other lines.
std::optional<HostSnapshot> host_from_clash_line(std::string_view line, std::size_t index);

}  // namespace sorvanelle
