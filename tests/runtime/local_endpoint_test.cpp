// Recognising our endpoint in a proxy server text, and waiting for a local
// port. Every connection stays on loopback.

#include "runtime/local_endpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>

namespace sorvanelle {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

TEST(IsOwnProxyServer, AnyTextHoldingTheEndpointExactly) {
  const struct {
    const char* server;
    bool own;
  } rows[] = {
      {"127.0.0.1:20809", true},
      {"http=127.0.0.1:20809;https=127.0.0.1:20809", true},
      {"socks=127.0.0.1:20809", true},
      {"127.0.0.1:208090", true},
      {"http=corp.test:8080;https=127.0.0.1:20809", true},
      {"localhost:20809", false},
      {"127.0.0.1:20808", false},
      {"127.0.0.1: 20809", false},
      {"127.000.0.1:20809", false},
      {"[::1]:20809", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.server);
    EXPECT_EQ(is_own_proxy_server(row.server), row.own);
  }
}

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
std::uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

class Listener {
 public:
  explicit Listener(const asio::ip::address& address, std::uint16_t port = 0) : acceptor_(io_) {
    asio::error_code error;
    const tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol(), error);
    // Without this an IPv6 listener may take the IPv4 port as well.
    if (!error && address.is_v6()) acceptor_.set_option(asio::ip::v6_only(true), error);
    if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) failure_ = error.message();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::optional<std::string> failure_;
};

TEST(WaitPortReady, AnOpenPortAnswersAtTheFirstAttempt) {
  Listener listener(asio::ip::address_v4::loopback());
  ASSERT_FALSE(listener.failure()) << *listener.failure();

  // A limit this short leaves room for one attempt only.
  EXPECT_TRUE(wait_port_ready(listener.port(), 1ms));
}

TEST(WaitPortReady, NothingListeningAnswersFalseOnceTheLimitPasses) {
  EXPECT_FALSE(wait_port_ready(closed_port(), 300ms));
}

TEST(WaitPortReady, KeepsTryingUntilThePortOpens) {
  const std::uint16_t port = closed_port();
  std::optional<Listener> listener;
  std::thread opener([&] {
    std::this_thread::sleep_for(400ms);
    listener.emplace(asio::ip::address_v4::loopback(), port);
  });

  const bool ready = wait_port_ready(port, 20s);
  opener.join();

  ASSERT_FALSE(listener->failure()) << "port " << port << " was taken: " << *listener->failure();
  EXPECT_TRUE(ready);
}

// The endpoint is 127.0.0.1, not "localhost", which may name ::1 first.
TEST(WaitPortReady, AListenerOnlyOnIpv6LoopbackIsNotReady) {
  Listener listener(asio::ip::address_v6::loopback());
  if (listener.failure()) GTEST_SKIP() << "no IPv6 loopback here: " << *listener.failure();

  EXPECT_FALSE(wait_port_ready(listener.port(), 300ms));
}

}  // namespace
}  // namespace sorvanelle
