#pragma once
// HTTP(S) requests for the subscription fetch, the external-IP check, the
// controller query and the updater: libcurl on Linux, WinHTTP on Windows.
//
// The request names scheme, host, port and path as separate parts: callers
// check a link with our own parser and the request must go to exactly what was
// checked, so no URL text is parsed again here. Redirects are never followed;
// a 3xx comes back as a response and the caller decides whether the target is
// allowed. Header values are sent as given: callers refuse control bytes.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.h"
#include "base/result.h"

namespace sorvanelle::platform {

enum class HttpScheme { Http, Https };
enum class HttpMethod { Get, Post };

struct HttpHeader {
  std::string name;
  std::string value;
};

enum class ProxyPolicy {
  // http_proxy / https_proxy / no_proxy (either case) only. Never the Windows
  // per-user proxy: that is the setting this program itself switches to its
  // own core, and a request through it would loop. Loopback targets never go
  // through a proxy, so a controller secret cannot leak to one.
  FromEnvironment,
  Explicit,  // the HTTP proxy in `proxy_host_port`
  None,
};

// Sends a request for `host`:`port` to another place while the certificate
// is still checked for `host`. For tests only, to reach a loopback server
// under a real name. libcurl only: WinHTTP has no such hook, so the Windows
// client refuses a request that sets it and its tests use "localhost".
struct ConnectTarget {
  std::string host;
  std::uint16_t port = 0;
};

struct HttpClientOptions {
  std::string user_agent;  // empty: no User-Agent header
  std::string accept;      // empty: no Accept header
  // From the start of the request to the last body byte, connecting included.
  std::chrono::milliseconds deadline{30'000};
  ProxyPolicy proxy = ProxyPolicy::FromEnvironment;
  std::string proxy_host_port;  // "host:port", for ProxyPolicy::Explicit
  // Test builds: PEM certificates that are the only ones trusted. libcurl
  // takes them as its CA list; WinHTTP (whose Wine build rejects any CA not in
  // the system store) allows an unknown CA and then accepts the server only
  // when its certificate is byte for byte one of these. Give the CA and the
  // server certificate to have both clients trust the same test server.
  std::string test_trusted_pem;
  std::optional<ConnectTarget> test_connect_to;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  HttpScheme scheme = HttpScheme::Https;
  std::string host;  // a name, an IPv4 literal, or an IPv6 literal without brackets
  std::uint16_t port = 443;
  std::string path_and_query = "/";
  // Sent in this order. Where Host and User-Agent go among them is the
  // library's choice. No Content-Type is added to a POST: give it here when the
  // body has one.
  std::vector<HttpHeader> headers;
  std::optional<std::string> user_agent;              // replaces the client's; "" sends none
  std::optional<std::string> accept;                  // replaces the client's; "" sends none
  std::optional<std::chrono::milliseconds> deadline;  // replaces the client's
  std::string body;                                   // POST only; may be empty
  // The most body bytes the caller will take. Enforced while the body is read,
  // and against a declared Content-Length before it is: a larger answer fails
  // as TooLarge and never sits in memory whole. Each caller names its own.
  std::uint64_t max_body_bytes = 1024 * 1024;
};

struct HttpResponse {
  int status = 0;
  // One entry per name, holding its first value, in the order they came.
  std::vector<HttpHeader> headers;
  std::string body;

  // Names compare case-insensitively (ASCII).
  const std::string* header(std::string_view name) const;
};

enum class HttpErrorKind {
  Connect,   // no connection, name not resolved, or the connection broke
  Timeout,   // the deadline passed
  Tls,       // handshake or certificate check failed
  Protocol,  // not an HTTP answer, or a body cut short
  TooLarge,  // the body would pass the request's max_body_bytes
  Other,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Other;
  std::string text;  // the library's or the system's own text
  // The status of a response whose head arrived before its body failed (cut
  // short, too large, past the deadline); 0 when no response came at all.
  // Callers tell "could not send" from "the answer was bad" by it.
  int status = 0;
};

// "response larger than 32 MiB" (KiB, or bytes, for limits that are no
// whole number of MiB): the text of a TooLarge error.
std::string response_too_large_text(std::uint64_t limit);

std::string_view http_error_kind_text(HttpErrorKind kind);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Blocks until the response is read whole, the deadline passes or the
  // request fails. Safe to call from several threads at once.
  virtual Result<HttpResponse, HttpError> send(const HttpRequest& request) = 0;
};

std::unique_ptr<HttpClient> make_http_client(HttpClientOptions options);

// The response's Content-Length when it is one plain decimal number; used to
// refuse an announced body above the limit before reading it.
std::optional<std::uint64_t> declared_content_length(const HttpResponse& response);

// Appends `bytes` to a body that may hold at most `limit` bytes; false, with
// the body unchanged, when they do not fit. The buffer grows by doubling but
// never past the limit, so a body near the limit costs about the limit, not
// twice it. A declared length (already checked against the limit) is
// reserved at once.
bool append_within_limit(std::string& body, std::string_view bytes, std::uint64_t limit,
                         std::optional<std::uint64_t> declared_length);

// One rule for both clients, since WinHTTP keeps trailing blanks of a value
// and libcurl drops them: takes one raw header line ("Name: value", line break
// optional) into `response`, the value with surrounding spaces and tabs
// stripped. Lines without a colon (the status line, folded continuations) and
// later values of a name already held are ignored.
void add_response_header_line(HttpResponse& response, std::string_view line);

}  // namespace sorvanelle::platform

// The shared parts are small and both clients need them; keeping them here
// avoids a third source file that every platform build would compile.
#include <algorithm>

namespace sorvanelle::platform {

// Header names compare ignoring ASCII case.
inline bool http_name_equal(std::string_view a, std::string_view b) {
  return equals_ignoring_ascii_case(a, b);
}

inline const std::string* HttpResponse::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (http_name_equal(h.name, name)) return &h.value;
  }
  return nullptr;
}

inline void add_response_header_line(HttpResponse& response, std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || blank(line.front())) return;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  if (name.empty() || response.header(name) != nullptr) return;
  response.headers.push_back({std::string(name), std::string(value)});
}

inline std::string_view http_error_kind_text(HttpErrorKind kind) {
  // A switch without default, so a new kind without a text is a warning.
  switch (kind) {
    case HttpErrorKind::Connect:
      return "connection failed";
    case HttpErrorKind::Timeout:
      return "timed out";
    case HttpErrorKind::Tls:
      return "TLS failed";
    case HttpErrorKind::Protocol:
      return "invalid HTTP response";
    case HttpErrorKind::TooLarge:
      return "response too large";
    case HttpErrorKind::Other:
      return "request failed";
  }
  return "request failed";
}

inline std::optional<std::uint64_t> declared_content_length(const HttpResponse& response) {
  const std::string* text = response.header("Content-Length");
  if (text == nullptr || text->empty() || text->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

inline bool append_within_limit(std::string& body, std::string_view bytes, std::uint64_t limit,
                                std::optional<std::uint64_t> declared_length) {
  if (bytes.size() > limit - body.size()) return false;
  const std::size_t needed = body.size() + bytes.size();
  if (needed > body.capacity()) {
    std::uint64_t grown = std::max<std::uint64_t>(needed, 2 * std::uint64_t(body.capacity()));
    if (declared_length && *declared_length >= needed) grown = *declared_length;
    // Past half the limit, straight to the limit: a last small step would
    // copy a buffer of nearly the limit into another one.
    if (grown > limit / 2) grown = limit;
    // Into a fresh string: reserve() on the old one would round up to twice
    // its capacity, past the limit.
    std::string larger;
    larger.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(grown, limit)));
    larger.append(body);
    body.swap(larger);
  }
  body.append(bytes);
  return true;
}

inline std::string response_too_large_text(std::uint64_t limit) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = 1024 * kib;
  if (limit != 0 && limit % mib == 0) {
    return "response larger than " + std::to_string(limit / mib) + " MiB";
  }
  if (limit != 0 && limit % kib == 0) {
    return "response larger than " + std::to_string(limit / kib) + " KiB";
  }
  return "response larger than " + std::to_string(limit) + " bytes";
}

}  // namespace sorvanelle::platform
