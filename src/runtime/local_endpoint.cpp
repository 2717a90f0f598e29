#include "runtime/local_endpoint.h"

#include <exception>
#include <optional>
#include <thread>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace sorvanelle {
namespace {

using Clock = std::chrono::steady_clock;

// A refused connection to a closed loopback port is answered at once on
// Linux but only after about two seconds of retries on Windows, so every
// attempt is cut short rather than left to the system's own time-out.
constexpr std::chrono::milliseconds kConnectTimeout{150};
constexpr std::chrono::milliseconds kPause{100};

bool try_connect(asio::io_context& io, const asio::ip::tcp::endpoint& target) {
  asio::ip::tcp::socket socket(io);
  std::optional<asio::error_code> outcome;
  socket.async_connect(target, [&outcome](const asio::error_code& error) { outcome = error; });
  io.restart();
  io.run_for(kConnectTimeout);
  if (!outcome) {
    // Closing cancels the attempt; its handler must still run before the
    // socket and `outcome` go out of scope.
    asio::error_code ignored;
    socket.close(ignored);
    io.restart();
    io.run();
  }
  return outcome && !*outcome;
}

}  // namespace

bool is_own_proxy_server(std::string_view server) {
  // Both forms we write ("127.0.0.1:20809" and the per-protocol one) contain
  // the endpoint, as does any other form a user or a crash may leave behind.
  return server.find(local_ports::kHttpProxyEndpoint) != std::string_view::npos;
}

bool wait_port_ready(std::uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const asio::ip::tcp::endpoint target(asio::ip::address_v4::loopback(), port);
  try {
    asio::io_context io;
    while (Clock::now() < deadline) {
      if (try_connect(io, target)) return true;
      std::this_thread::sleep_for(kPause);
    }
  } catch (const std::exception&) {
    // Asio throws only when it cannot set up its own machinery; a port we
    // cannot probe is a port that is not ready.
  }
  return false;
}

}  // namespace sorvanelle
