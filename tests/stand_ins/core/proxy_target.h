#pragma once
// Where a proxy request wants to go, and whether the stand-in may go there.
// Tests must never send traffic beyond loopback, so only loopback targets are
// served, and host names are never resolved: "localhost" is the only name,
// and it maps to the loopback addresses directly.

#include <asio/ip/address.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in_core {

struct ProxyTarget {
  std::string host;  // as written, without IPv6 brackets
  std::uint16_t port = 0;
  std::string path;  // origin form for a forwarded request ("/" at least); empty for CONNECT
};

// "host:port" of a CONNECT request; the port is required.
std::optional<ProxyTarget> parse_connect_target(std::string_view target);
// "http://host[:port]/path?query" of a forwarded request; the port defaults to 80.
std::optional<ProxyTarget> parse_absolute_uri(std::string_view target);

// The addresses to try for `host`, empty when it is not a loopback host.
std::vector<asio::ip::address> loopback_addresses(std::string_view host);

}  // namespace stand_in_core
