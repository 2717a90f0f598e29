#pragma once
// Loopback listeners, bound the way the core's ports must be: a restart right
// after a kill gets its ports back, and a second core never shares them.

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace stand_in_core {

using ConnectionHandler = std::function<asio::awaitable<void>(asio::ip::tcp::socket)>;

// Fails with "listen 127.0.0.1:<port>: <system text>".
sorvanelle::Result<asio::ip::tcp::acceptor, std::string> open_tcp_listener(asio::io_context& io,
                                                                           std::uint16_t port);
sorvanelle::Result<asio::ip::udp::socket, std::string> open_udp_socket(asio::io_context& io,
                                                                       std::uint16_t port);

// Hands every accepted connection to its own `handler` task, for as long as
// the io context runs.
void serve(asio::ip::tcp::acceptor acceptor, ConnectionHandler handler);

}  // namespace stand_in_core
