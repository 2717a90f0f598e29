#pragma once
// The vendor's HTTPS services for tests: tests/stand_ins/vendor/vendor_server.py
// started on 127.0.0.1 with a test CA made for this run, answering from routes
// the test sets (and may change while it runs) and recording every request.
//
// A client configured with `configure` sends its requests for the vendor's real
// host names to the stand-in and still checks the certificate for those names:
// libcurl through a connect-to rule, WinHTTP (which has no such hook) through
// the stand-in acting as an explicit HTTP CONNECT proxy.
//
//   VendorStandIn vendor({"sub1.sorvanelle.test", "localhost"});
//   SORVANELLE_REQUIRE_VENDOR(vendor);
//   vendor.set_routes({vendor_route("sub1.sorvanelle.test", "/s/abc", 200,
//                                   {"Content-Type: text/plain"}, "vless://...")});
//   platform::HttpClientOptions options;
//   vendor.configure(options);

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"
#include "support/loopback_http_server.h"

namespace sorvanelle::test {

struct VendorRoute {
  std::string host;            // Host header without its port; ASCII case ignored; "" any
  std::string path_and_query;  // the request target exactly
  // Only requests whose first header of this name (ASCII case ignored) has
  // exactly this value. A route with a condition wins over one without, so the
  // label request's route can sit beside the first request's in any order;
  // otherwise the first matching route wins.
  std::optional<std::pair<std::string, std::string>> when_header;
  std::string method;  // "" any
  int status = 200;
  // Sent in this order as given. Content-Length (of the whole body) and
  // "Connection: close" are added unless a line names them. A redirect is a
  // 3xx status with a "Location: ..." line.
  std::vector<std::string> header_lines;
  std::string body;  // bytes
  // Read the request, send nothing and keep the connection open until the
  // stand-in ends, or for `stall_for` when given.
  bool stall = false;
  std::optional<std::chrono::milliseconds> stall_for;
  // Announce the whole body's length but send only its first bytes, then close.
  std::optional<std::size_t> cut_body_after;
  // Read the request, wait this long, then answer.
  std::optional<std::chrono::milliseconds> delay;
  // This many bytes of filler after `body`, made while they are sent, so a
  // test can ask for a body far larger than it wants to hold.
  std::uint64_t fill_bytes = 0;
  // Send the body in chunks of the chunked coding, with no Content-Length, so
  // the client learns its size only while reading it.
  bool chunked = false;
};

// A route with the common fields; set the others on the result (designated
// initialisers that leave fields out trip -Wmissing-field-initializers).
VendorRoute vendor_route(std::string host, std::string path_and_query, int status = 200,
                         std::vector<std::string> header_lines = {}, std::string body = {});

// A request as the stand-in read it, inside the TLS tunnel where there was one.
struct VendorRequest : RecordedRequest {
  // The target in origin form, what routes match: Wine's WinHTTP sends the
  // absolute form ("https://name:443/path", kept in `target`) even inside a
  // CONNECT tunnel.
  std::string path_and_query;
  // The Host header without its port, or the host of an absolute-form target.
  std::string host;
  std::string via_connect;  // the CONNECT target ("name:443") it came through; "" direct
};

class VendorStandIn {
 public:
  // The leaf certificate names exactly `dns_names` (the first is its subject).
  explicit VendorStandIn(std::vector<std::string> dns_names);
  // Ends the server (it leaves no process behind) and removes its folder.
  ~VendorStandIn();
  VendorStandIn(const VendorStandIn&) = delete;
  VendorStandIn& operator=(const VendorStandIn&) = delete;

  bool started() const;
  // python3 or openssl is not installed: tests skip rather than fail.
  bool tools_missing() const;
  // Why it did not start; empty once started.
  const std::string& problem() const;

  std::uint16_t port() const;
  // Replaces all routes; the next request already sees them. Unmatched
  // requests get 404.
  void set_routes(const std::vector<VendorRoute>& routes);
  // Every request since the start or the last clear_requests, in the order
  // they were read. A request is recorded before its answer is sent.
  std::vector<VendorRequest> requests() const;
  void clear_requests();

  // Points a client at the stand-in for every host name while requests keep
  // the real name and the certificate check stays on. Replaces the proxy
  // choice (the environment's proxy must not take the test's requests).
  void configure(platform::HttpClientOptions& options) const;
  // The test CA and the leaf certificate, PEM.
  std::string trusted_pem() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sorvanelle::test

// In a test body or SetUp: skips when the tools are missing, fails when the
// stand-in did not start for another reason.
#define SORVANELLE_REQUIRE_VENDOR(vendor)                             \
  do {                                                                \
    if ((vendor).tools_missing()) GTEST_SKIP() << (vendor).problem(); \
    ASSERT_TRUE((vendor).started()) << (vendor).problem();            \
  } while (false)
