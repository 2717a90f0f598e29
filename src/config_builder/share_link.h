#pragma once
// Splitting a share link ("scheme://user@host:port?query#name") into its
// parts. Hand-written because the rules are this system's own: the last "@"
// and the last ":" decide, the host is kept as written (an IPv6 address keeps
// its brackets), and a vless link must have a query.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/link_component.h"
#include "base/result.h"
#include "config_builder/config_error.h"

namespace sorvanelle {

enum class LinkScheme {
  Hysteria2,  // "hysteria2://" and "hy2://"
  Vless,
  Trojan,
};

struct ShareLink {
  LinkScheme scheme = LinkScheme::Vless;
  std::string user;  // percent-decoded password, except a vless id, kept as written
  std::string host;  // as written
  std::uint16_t port = 0;
  LinkQuery query;
};

// Reads a trimmed link. A text without a known scheme prefix (letter case
// significant) gives UnsupportedFormat; a malformed link of any scheme gives
// MalformedShareLink, whose detail names the first part found missing or wrong.
// A "#name" is ignored wherever it stands, and so is an empty path "/" after
// the port.
Result<ShareLink, ConfigError> read_share_link(std::string_view link);

}  // namespace sorvanelle
