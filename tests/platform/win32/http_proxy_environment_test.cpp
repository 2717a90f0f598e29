/*
 * Checks which server a request reaches when http_proxy and the client's proxy policy vary. Two
 * loopback servers answer with their own names, so the response body tells whether the request
 * went through the proxy or straight to the origin. For each row the variables are set first, then
 * a client is made and sends one request, and the old variables return when the row ends.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"
#include "support/loopback_http_server.h"

namespace sorvanelle::platform {
namespace {

using test::CannedAnswer;
using test::http_answer;
using test::LoopbackHttpServer;
using test::RecordedRequest;

// Sets process environment variables for one row and puts them back after.
class ScopedVariables {
 public:
  ScopedVariables() = default;
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;
  // Restores in reverse, so the value saved first is applied last. Windows ignores case in
  // variable names: for https_proxy and then HTTPS_PROXY the second save finds the variable
  // already removed, and restoring in forward order would leave it removed.
  ~ScopedVariables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }
  void set(const std::wstring& name, const std::optional<std::wstring>& value) {
    wchar_t old[2048];
    const DWORD size = GetEnvironmentVariableW(name.c_str(), old, 2048);
    saved_.emplace_back(
        name, size == 0 || size >= 2048 ? std::nullopt : std::optional<std::wstring>(old));
    // A null value removes the variable instead of setting it to empty text.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

// The proxied rows name a host that only the proxy would resolve; the proxy
// answers itself, so no name is ever looked up. Direct rows stay on
// "localhost", since no other name reaches the origin without a lookup.
TEST(HttpProxyEnvironment, VariablesChooseTheProxyWinHttpIsGiven) {
  LoopbackHttpServer proxy(
      [](const RecordedRequest&) { return CannedAnswer{http_answer(200, {}, "proxy")}; });
  LoopbackHttpServer origin(
      [](const RecordedRequest&) { return CannedAnswer{http_answer(200, {}, "origin")}; });
  const std::wstring proxy_at = L"127.0.0.1:" + std::to_wstring(proxy.port());

  const struct {
    const char* name;
    ProxyPolicy policy;
    const char* host;
    const wchar_t* http_proxy;
    const char* reached;  // nullptr: refused before any request
  } rows[] = {
      {"host:port", ProxyPolicy::FromEnvironment, "sub.sorvanelle.test", L"", "proxy"},
      {"URL form", ProxyPolicy::FromEnvironment, "sub.sorvanelle.test", L"http://", "proxy"},
      {"loopback never proxied", ProxyPolicy::FromEnvironment, "localhost", L"", "origin"},
      {"policy none", ProxyPolicy::None, "localhost", L"", "origin"},
      {"not an HTTP proxy", ProxyPolicy::FromEnvironment, "sub.sorvanelle.test", L"socks5://",
       nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedVariables environment;
    // Cleared so that settings of the machine running the test, such as a no_proxy list, cannot
    // change the route.
    for (const wchar_t* name : {L"https_proxy", L"HTTPS_PROXY", L"no_proxy", L"NO_PROXY"}) {
      environment.set(name, std::nullopt);
    }
    std::wstring value = row.http_proxy + proxy_at;
    if (std::wstring(row.http_proxy) == L"http://") value += L"/";
    environment.set(L"http_proxy", value);

    HttpClientOptions options;
    options.proxy = row.policy;
    // Made after the variables are set, so the test holds whether they are read here or while
    // sending.
    auto client = make_http_client(options);
    HttpRequest request;
    request.scheme = HttpScheme::Http;
    request.host = row.host;
    request.port = origin.port();
    // The proxy serves all rows and keeps its earlier requests, so the refused row compares with
    // this count, not with zero.
    const std::size_t before = proxy.requests().size();
    auto response = client->send(request);
    if (row.reached == nullptr) {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, HttpErrorKind::Other);
      EXPECT_EQ(proxy.requests().size(), before);
      continue;
    }
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->body, row.reached);
    if (std::string(row.reached) == "proxy") {
      // A plain HTTP request through a proxy carries the full URL as its target, with the origin's
      // port, not the proxy's.
      EXPECT_EQ(proxy.requests().back().target,
                "http://sub.sorvanelle.test:" + std::to_string(origin.port()) + "/");
    }
  }
}

}  // namespace
}  // namespace sorvanelle::platform
