#pragma once
// Copies bytes between a proxy client and its target.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace stand_in_core {

enum class TargetEnd {
  // A tunnel: the target's end is passed on as a half close, and the client
  // may go on sending until it ends its side.
  kHalfClose,
  // A forwarded request: the target's answer is complete when it ends, so
  // both connections close.
  kCloseBoth,
};

// Returns when the target's side has ended; the client-to-target direction
// runs on by itself for a half close.
asio::awaitable<void> relay(asio::ip::tcp::socket client, asio::ip::tcp::socket target,
                            TargetEnd end);

}  // namespace stand_in_core
