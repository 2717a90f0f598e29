/*
 * Turns the target text of a proxy request into host, port and path, and maps a host to the
 * loopback addresses it may reach. Both public parsers share one authority splitter and differ in
 * whether the port may be missing. Parsing accepts hosts that are not loopback; loopback_addresses
 * is a separate step that answers those with an empty list.
 */
#include "proxy_target.h"

#include "http_message.h"

namespace stand_in_core {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Five digits at most keep the value at 99999 or less, so it cannot overflow before the range
  // check below.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Splits "host", "host:port", "[v6]" or "[v6]:port". The host keeps whatever
// else it holds ("user@host", dots, ...), which then fails the loopback test.
std::optional<ProxyTarget> parse_authority(std::string_view authority,
                                           std::optional<std::uint16_t> default_port) {
  ProxyTarget target;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = authority.substr(1, close - 1);
    rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
  } else {
    // The last colon starts the port: "localhost:8080" gives host "localhost" and rest ":8080". A
    // bare "::1" leaves a colon in the host and is refused, so IPv6 needs brackets.
    const std::size_t colon = authority.rfind(':');
    target.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) rest = authority.substr(colon);
    if (target.host.find(':') != std::string::npos) return std::nullopt;
  }
  if (target.host.empty()) return std::nullopt;
  // A trailing colon is not a missing port: "host:" leaves ":" in rest and fails in parse_port,
  // even when there is a default.
  if (rest.empty()) {
    if (!default_port) return std::nullopt;
    target.port = *default_port;
    return target;
  }
  const std::optional<std::uint16_t> port = parse_port(rest.substr(1));
  if (!port) return std::nullopt;
  target.port = *port;
  return target;
}

}  // namespace

std::optional<ProxyTarget> parse_connect_target(std::string_view target) {
  return parse_authority(target, std::nullopt);
}

std::optional<ProxyTarget> parse_absolute_uri(std::string_view target) {
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() ||
      !equals_ignoring_case(target.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  target.remove_prefix(kScheme.size());
  const std::size_t path_start = target.find_first_of("/?#");
  std::optional<ProxyTarget> parsed = parse_authority(target.substr(0, path_start), 80);
  if (!parsed) return std::nullopt;
  std::string_view path =
      path_start == std::string_view::npos ? std::string_view{} : target.substr(path_start);
  // A fragment is never sent to the server.
  path = path.substr(0, path.find('#'));
  parsed->path = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  return parsed;
}

std::vector<asio::ip::address> loopback_addresses(std::string_view host) {
  if (host == "127.0.0.1") return {asio::ip::address_v4::loopback()};
  if (host == "::1") return {asio::ip::address_v6::loopback()};
  if (equals_ignoring_case(host, "localhost")) {
    return {asio::ip::address_v4::loopback(), asio::ip::address_v6::loopback()};
  }
  return {};
}

}  // namespace stand_in_core
