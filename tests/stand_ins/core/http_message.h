#pragma once
// HTTP/1.1 request heads as the controller and the HTTP proxy read them, and
// the short answers they write. Every answer closes its connection, so no
// keep-alive bookkeeping is needed.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stand_in_core {

struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
};

// Reads up to the blank line ending the head; bytes read past it stay in
// `buffer`. nullopt when the peer closed first, the head is too large or it
// does not parse.
asio::awaitable<std::optional<HttpRequest>> read_request_head(asio::ip::tcp::socket& socket,
                                                              std::string& buffer);

// The value of the first header named `name` (compared without case).
const std::string* find_header(const HttpRequest& request, std::string_view name);

bool equals_ignoring_case(std::string_view a, std::string_view b);

// A whole answer with Content-Length and "Connection: close".
std::string http_answer(int status, std::string_view content_type, std::string_view body);

// Writes `bytes` and closes the socket, ignoring errors: the peer may be gone.
asio::awaitable<void> send_and_close(asio::ip::tcp::socket& socket, std::string bytes);

}  // namespace stand_in_core
