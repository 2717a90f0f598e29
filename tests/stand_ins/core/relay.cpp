/*
 * Runs two copy loops over one shared pair of sockets: client to target as a detached task, target
 * to client inside the awaited call. An end of data is passed on as a half close, while an error
 * closes both sockets and so ends the other loop too.
 */
#include "relay.h"

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <memory>

namespace stand_in_core {
namespace {

struct Link {
  asio::ip::tcp::socket client;
  asio::ip::tcp::socket target;

  void close() {
    std::error_code ignored;
    client.close(ignored);
    target.close(ignored);
  }
};

// Each direction owns a share of the link, so the sockets live until both
// directions are done.
asio::awaitable<void> pipe(std::shared_ptr<Link> link, asio::ip::tcp::socket& from,
                           asio::ip::tcp::socket& to) {
  std::array<char, 16 * 1024> chunk;
  for (;;) {
    std::error_code ec;
    const std::size_t got = co_await from.async_read_some(
        asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::eof) {
      to.shutdown(asio::socket_base::shutdown_send, ec);
      co_return;
    }
    if (!ec) {
      co_await asio::async_write(to, asio::buffer(chunk.data(), got),
                                 asio::redirect_error(asio::use_awaitable, ec));
    }
    // Reached after a failed read or a failed write, as both report into ec. Closing both sockets
    // makes the other loop's pending operation fail.
    if (ec) {
      link->close();
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> relay(asio::ip::tcp::socket client, asio::ip::tcp::socket target,
                            TargetEnd end) {
  auto link = std::make_shared<Link>(Link{std::move(client), std::move(target)});
  asio::co_spawn(link->client.get_executor(), pipe(link, link->client, link->target),
                 asio::detached);
  co_await pipe(link, link->target, link->client);
  // The detached loop may still be waiting on a silent client; closing wakes it with an error.
  if (end == TargetEnd::kCloseBoth) link->close();
}

}  // namespace stand_in_core
