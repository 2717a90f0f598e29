#pragma once
// The core's local HTTP proxy as the system proxy names it, and the wait for
// a local port to accept connections.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/local_ports.h"

namespace sorvanelle {

// Whether a "ProxyServer" text points at our endpoint in any form. The
// comparison is exact: "localhost:20809" or a changed letter case is not ours.
bool is_own_proxy_server(std::string_view server);

// Tries TCP connections to 127.0.0.1:`port` (150 ms each, 100 ms apart)
// until one succeeds or `limit` has passed on the monotonic clock. Any
// positive limit gets at least one attempt; the last may end up to 150 ms
// after the limit.
bool wait_port_ready(std::uint16_t port, std::chrono::milliseconds limit);

}  // namespace sorvanelle
