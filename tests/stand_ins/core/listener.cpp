#include "listener.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "log.h"

namespace stand_in_core {
namespace {

std::string where(std::uint16_t port) {
  return "listen 127.0.0.1:" + std::to_string(port) + ": ";
}

// On Linux, connections the core's side closed (or that a kill closed) keep
// their port busy for a while (FIN_WAIT, TIME_WAIT); without SO_REUSEADDR a
// core restarted right after a kill could not bind it, and for TCP it still
// never lets two live listeners share a port. Windows' SO_REUSEADDR lets a
// second socket bind a port in use, so there the socket asks for exclusive
// use instead. UDP gets neither on Linux: there SO_REUSEADDR would let two
// sockets share the DNS port.
enum class AddressReuse { kAfterClose, kNever };

template <typename Socket>
std::error_code claim_port(Socket& socket, AddressReuse reuse) {
  std::error_code ec;
#ifdef _WIN32
  (void)reuse;
  using exclusive =
      asio::detail::socket_option::boolean<SOL_SOCKET, static_cast<int>(SO_EXCLUSIVEADDRUSE)>;
  socket.set_option(exclusive(true), ec);
#else
  if (reuse == AddressReuse::kAfterClose)
    socket.set_option(asio::socket_base::reuse_address(true), ec);
#endif
  return ec;
}

asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor acceptor, ConnectionHandler handler) {
  for (;;) {
    std::error_code ec;
    asio::ip::tcp::socket socket =
        co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      error_line("accept on port " + std::to_string(acceptor.local_endpoint(ec).port()) + ": " +
                 ec.message());
      continue;
    }
    asio::co_spawn(acceptor.get_executor(), handler(std::move(socket)), asio::detached);
  }
}

}  // namespace

sorvanelle::Result<asio::ip::tcp::acceptor, std::string> open_tcp_listener(asio::io_context& io,
                                                                           std::uint16_t port) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  asio::ip::tcp::acceptor acceptor(io);
  std::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) ec = claim_port(acceptor, AddressReuse::kAfterClose);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return sorvanelle::fail(where(port) + ec.message());
  return acceptor;
}

sorvanelle::Result<asio::ip::udp::socket, std::string> open_udp_socket(asio::io_context& io,
                                                                       std::uint16_t port) {
  const asio::ip::udp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  asio::ip::udp::socket socket(io);
  std::error_code ec;
  socket.open(endpoint.protocol(), ec);
  if (!ec) ec = claim_port(socket, AddressReuse::kNever);
  if (!ec) socket.bind(endpoint, ec);
  if (ec)
    return sorvanelle::fail("listen udp 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
  return socket;
}

void serve(asio::ip::tcp::acceptor acceptor, ConnectionHandler handler) {
  const auto executor = acceptor.get_executor();
  asio::co_spawn(executor, accept_loop(std::move(acceptor), std::move(handler)), asio::detached);
}

}  // namespace stand_in_core
