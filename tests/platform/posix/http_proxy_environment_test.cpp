#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/http_client.h"
#include "platform/posix/scoped_environment.h"
#include "support/loopback_http_server.h"

namespace sorvanelle::platform {
namespace {

using test::CannedAnswer;
using test::http_answer;
using test::LoopbackHttpServer;
using test::RecordedRequest;

// Which of the two servers a request reached decides the row; neither ever
// connects on. The name below is reached directly only through the connect
// target, which libcurl would instead ask a proxy to tunnel to, so it is set
// only where the origin must be reached.
TEST(HttpProxyEnvironment, OnlyTheChosenPolicySendsThroughTheProxy) {
  LoopbackHttpServer proxy(
      [](const RecordedRequest&) { return CannedAnswer{http_answer(200, {}, "proxy")}; });
  LoopbackHttpServer origin(
      [](const RecordedRequest&) { return CannedAnswer{http_answer(200, {}, "origin")}; });
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());

  const struct {
    const char* name;
    ProxyPolicy policy;
    const char* host;
    std::optional<std::string> no_proxy;
    const char* reached;
  } rows[] = {
      {"environment proxy used", ProxyPolicy::FromEnvironment, "sub.sorvanelle.test", std::nullopt,
       "proxy"},
      {"no_proxy suffix honoured", ProxyPolicy::FromEnvironment, "sub.sorvanelle.test",
       "sorvanelle.test", "origin"},
      // A controller request carries a Bearer secret: never to a proxy.
      {"loopback never proxied", ProxyPolicy::FromEnvironment, "127.0.0.1", std::nullopt, "origin"},
      {"policy none ignores the variables", ProxyPolicy::None, "sub.sorvanelle.test", std::nullopt,
       "origin"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedEnvironment environment;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "NO_PROXY"}) {
      environment.set(name, std::nullopt);
    }
    environment.set("http_proxy", proxy_url);
    environment.set("no_proxy", row.no_proxy);

    HttpClientOptions options;
    options.proxy = row.policy;
    if (std::string(row.reached) == "origin") {
      options.test_connect_to = ConnectTarget{"127.0.0.1", origin.port()};
    }
    auto client = make_http_client(options);
    HttpRequest request;
    request.scheme = HttpScheme::Http;
    request.host = row.host;
    request.port = origin.port();
    auto response = client->send(request);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->body, row.reached);
  }
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target,
            "http://sub.sorvanelle.test:" + std::to_string(origin.port()) + "/");
}

}  // namespace
}  // namespace sorvanelle::platform
