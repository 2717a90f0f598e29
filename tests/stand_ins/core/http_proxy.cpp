#include "http_proxy.h"

#include <asio/connect.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "http_message.h"
#include "log.h"
#include "proxy_target.h"
#include "relay.h"

namespace stand_in_core {
namespace {

constexpr std::string_view kText = "text/plain";
constexpr std::string_view kTunnelOpen = "HTTP/1.1 200 Connection established\r\n\r\n";

std::string describe(const ProxyTarget& target) {
  const bool v6 = target.host.find(':') != std::string::npos;
  return (v6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
}

// Headers meant for this proxy, and the connection handling that it replaces
// with a single request per connection.
bool is_hop_by_hop(std::string_view name) {
  for (const std::string_view hop :
       {"Proxy-Connection", "Proxy-Authorization", "Connection", "Keep-Alive"}) {
    if (equals_ignoring_case(name, hop)) return true;
  }
  return false;
}

std::string origin_form_head(const HttpRequest& request, const ProxyTarget& target) {
  std::string head = request.method + " " + target.path + " " + request.version + "\r\n";
  if (find_header(request, "Host") == nullptr) head += "Host: " + describe(target) + "\r\n";
  for (const auto& [name, value] : request.headers) {
    if (!is_hop_by_hop(name)) head += name + ": " + value + "\r\n";
  }
  return head + "Connection: close\r\n\r\n";
}

asio::awaitable<std::optional<asio::ip::tcp::socket>> connect_loopback(
    const asio::any_io_executor& executor, const ProxyTarget& target) {
  for (const asio::ip::address& address : loopback_addresses(target.host)) {
    log_line("proxy: connecting to " + address.to_string() + " port " +
             std::to_string(target.port));
    asio::ip::tcp::socket socket(executor);
    std::error_code ec;
    co_await socket.async_connect(asio::ip::tcp::endpoint(address, target.port),
                                  asio::redirect_error(asio::use_awaitable, ec));
    if (!ec) co_return std::move(socket);
  }
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<void> serve_proxy_client(asio::ip::tcp::socket client) {
  std::string buffer;
  const std::optional<HttpRequest> request = co_await read_request_head(client, buffer);
  if (!request) {
    co_await send_and_close(client, http_answer(400, kText, "malformed request\n"));
    co_return;
  }
  const bool tunnel = request->method == "CONNECT";
  const std::optional<ProxyTarget> target =
      tunnel ? parse_connect_target(request->target) : parse_absolute_uri(request->target);
  const std::string line = request->method + " " + request->target;
  if (!target) {
    log_line("proxy: bad target: " + line);
    co_await send_and_close(client, http_answer(400, kText, "bad proxy target\n"));
    co_return;
  }
  if (loopback_addresses(target->host).empty()) {
    log_line("proxy: refused (not loopback): " + line);
    co_await send_and_close(
        client, http_answer(403, kText, "the stand-in core serves loopback targets only\n"));
    co_return;
  }

  std::optional<asio::ip::tcp::socket> upstream =
      co_await connect_loopback(client.get_executor(), *target);
  if (!upstream) {
    log_line("proxy: cannot reach " + describe(*target));
    co_await send_and_close(client, http_answer(502, kText, "target unreachable\n"));
    co_return;
  }
  log_line("proxy: " + line);

  // Bytes the client sent after the head (a body, or the first bytes of a
  // tunnel) belong to the target.
  std::string first = tunnel ? std::move(buffer) : origin_form_head(*request, *target) + buffer;
  std::error_code ec;
  if (tunnel) {
    co_await asio::async_write(client, asio::buffer(kTunnelOpen),
                               asio::redirect_error(asio::use_awaitable, ec));
  }
  if (!ec && !first.empty()) {
    co_await asio::async_write(*upstream, asio::buffer(first),
                               asio::redirect_error(asio::use_awaitable, ec));
  }
  if (ec) co_return;
  co_await relay(std::move(client), std::move(*upstream),
                 tunnel ? TargetEnd::kHalfClose : TargetEnd::kCloseBoth);
}

}  // namespace stand_in_core
