#pragma once
// The one reading of a subscription link. The allow-list check and every
// request of a fetch use the parts parsed here, so no second URL parser can
// read the same text differently (`https://evil.example\@allowed.host/x` is
// a different host to different libraries).
//
// Links are read as web browsers read URLs of the special schemes: tabs and
// line breaks anywhere are dropped, "\" counts as "/" before the query, the
// user information ends at the last "@" of the authority, the host is
// percent-decoded and lower-cased (ASCII), and dot segments of the path are
// resolved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle {

struct ParsedLink {
  std::string scheme;  // lower case
  std::string host;    // percent-decoded, ASCII lower case; an IPv6 literal keeps its brackets
  std::optional<std::uint16_t> port;  // as written; none when absent or empty
  std::string path_and_query;         // starts with "/", fragment dropped, request-ready
};

// None when the text is no URL at all: no scheme, a bad port, a host with
// characters no host may hold, or an authority-less special link.
std::optional<ParsedLink> parse_link(std::string_view text);

// The port a request goes to: the written one, else the scheme's default.
std::uint16_t effective_port(const ParsedLink& link);

}  // namespace sorvanelle
