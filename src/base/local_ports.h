#pragma once
// The fixed loopback endpoints of the core, a fact every layer shares (the
// application handle's defaults too, hence base/): the configuration writer
// opens them, the runtime points the system proxy at the HTTP one and waits for it,
// the checks and the controller query reach them, and the connection plans
// describe them. Every text that names one is built here from its port.

#include <cstdint>
#include <string_view>

namespace sorvanelle::local_ports {

inline constexpr std::string_view kLoopback = "127.0.0.1";
inline constexpr std::uint16_t kHttpProxy = 20809;
inline constexpr std::uint16_t kSocksProxy = 20810;
inline constexpr std::uint16_t kMixedProxy = 20811;
inline constexpr std::uint16_t kDns = 20853;
inline constexpr std::uint16_t kController = 9090;

// The texts are written out so that they can be constants; each is checked
// against its port below.
inline constexpr std::string_view kHttpProxyEndpoint = "127.0.0.1:20809";
inline constexpr std::string_view kDnsEndpoint = "127.0.0.1:20853";
inline constexpr std::string_view kControllerEndpoint = "127.0.0.1:9090";

namespace detail {
constexpr bool ends_with_port(std::string_view text, std::uint16_t port) {
  do {
    if (text.empty() || text.back() != static_cast<char>('0' + port % 10)) return false;
    text.remove_suffix(1);
    port = static_cast<std::uint16_t>(port / 10);
  } while (port != 0);
  return text.ends_with(":");
}
constexpr bool is_endpoint(std::string_view text, std::uint16_t port) {
  return text.starts_with(kLoopback) && text.size() > kLoopback.size() &&
         text[kLoopback.size()] == ':' && ends_with_port(text, port) &&
         text.find(':') == text.rfind(':');
}
}  // namespace detail

static_assert(detail::is_endpoint(kHttpProxyEndpoint, kHttpProxy));
static_assert(detail::is_endpoint(kDnsEndpoint, kDns));
static_assert(detail::is_endpoint(kControllerEndpoint, kController));

}  // namespace sorvanelle::local_ports
