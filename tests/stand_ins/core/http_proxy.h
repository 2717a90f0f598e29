#pragma once
// The HTTP proxy on 127.0.0.1:20809: absolute-URI requests are forwarded and
// CONNECT opens a tunnel, both to loopback targets only. Anything else gets
// 403 without a connection being opened or a name being looked up.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace stand_in_core {

asio::awaitable<void> serve_proxy_client(asio::ip::tcp::socket client);

}  // namespace stand_in_core
