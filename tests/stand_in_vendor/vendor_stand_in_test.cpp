// The vendor stand-in as the real HTTPS client sees it: each request names the
// vendor's real host, the certificate is checked for that name, and the
// stand-in answers from its routes and records what it received.

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "support/vendor_stand_in.h"

namespace sorvanelle::test {
namespace {

using namespace std::chrono_literals;
using platform::HttpErrorKind;
using platform::HttpRequest;
using platform::HttpResponse;

class VendorStandInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vendor_ = new VendorStandIn({"sub1.sorvanelle.test", "sub2.sorvanelle.test",
                                 "sub3.sorvanelle.test", "api.sorvanelle.test",
                                 "account.sorvanelle.test", "localhost", "evil.test"});
  }
  static void TearDownTestSuite() {
    delete vendor_;
    vendor_ = nullptr;
  }
  void SetUp() override {
    SORVANELLE_REQUIRE_VENDOR(*vendor_);
    vendor_->set_routes({});
    vendor_->clear_requests();
  }

  static Result<HttpResponse, platform::HttpError> send(const HttpRequest& request,
                                                        std::chrono::milliseconds deadline = 20s) {
    platform::HttpClientOptions options;
    options.user_agent = "vendor-test/1";
    options.deadline = deadline;
    vendor_->configure(options);
    return platform::make_http_client(options)->send(request);
  }

  static HttpRequest get(std::string host, std::string path_and_query) {
    HttpRequest request;
    request.host = std::move(host);
    request.path_and_query = std::move(path_and_query);
    return request;
  }

  static inline VendorStandIn* vendor_ = nullptr;
};

TEST_F(VendorStandInTest, AnswersEachRouteWithItsStatusHeadersAndBody) {
  vendor_->set_routes({
      vendor_route("sub1.sorvanelle.test", "/s/AbC123?fmt=raw", 200,
                   {"Content-Type: text/plain; charset=utf-8",
                    "subscription-userinfo: upload=1; download=2; total=3",
                    "profile-title: base64:U29ydmFuZWxsZQ=="},
                   // Bytes that are no UTF-8 must arrive as they are.
                   std::string("vless://a\n\xff\xfe\x00z", 14)),
      vendor_route("sub2.sorvanelle.test", "/s/gone", 410, {}, "gone"),
      vendor_route("sub3.sorvanelle.test", "/s/moved", 302, {"Location: https://evil.test/s/x"}),
  });
  const struct {
    const char* name;
    const char* host;
    const char* path;
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  } rows[] = {
      {"a 200 with account headers",
       "sub1.sorvanelle.test",
       "/s/AbC123?fmt=raw",
       200,
       {{"Content-Type", "text/plain; charset=utf-8"},
        {"subscription-userinfo", "upload=1; download=2; total=3"},
        {"profile-title", "base64:U29ydmFuZWxsZQ=="},
        {"Content-Length", "14"}},
       std::string("vless://a\n\xff\xfe\x00z", 14)},
      {"an error status", "sub2.sorvanelle.test", "/s/gone", 410, {}, "gone"},
      // Not followed: the client hands the 3xx back.
      {"a redirect",
       "sub3.sorvanelle.test",
       "/s/moved",
       302,
       {{"Location", "https://evil.test/s/x"}},
       ""},
      {"the query is part of the match",
       "sub1.sorvanelle.test",
       "/s/AbC123",
       404,
       {},
       "no route\n"},
      {"the host is part of the match",
       "sub2.sorvanelle.test",
       "/s/AbC123?fmt=raw",
       404,
       {},
       "no route\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = send(get(row.host, row.path));
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, row.status);
    for (const auto& [name, value] : row.headers) {
      const std::string* got = response->header(name);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(*got, value) << name;
    }
    EXPECT_EQ(response->body, row.body);
  }
}

TEST_F(VendorStandInTest, RecordsRequestsWithTheirHeadersInOrder) {
  VendorRoute create =
      vendor_route("api.sorvanelle.test", "/api/auth/session/create", 200, {}, "{}");
  create.method = "POST";
  vendor_->set_routes({create});
  HttpRequest request = get("api.sorvanelle.test", "/api/auth/session/create");
  request.method = platform::HttpMethod::Post;
  request.headers = {{"x-Client-Zeta", "7"}, {"X-HWID", "0f3c-ab"}, {"x-alpha", "a b  c"}};
  request.body = "{\"x\":1}";
  auto response = send(request);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->body, "{}");

  const std::vector<VendorRequest> seen = vendor_->requests();
  ASSERT_EQ(seen.size(), 1u);
  const VendorRequest& got = seen[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.path_and_query, "/api/auth/session/create");
  EXPECT_EQ(got.host, "api.sorvanelle.test");
  EXPECT_EQ(got.body, "{\"x\":1}");
  ASSERT_NE(got.header("User-Agent"), nullptr);
  EXPECT_EQ(*got.header("User-Agent"), "vendor-test/1");
  // The client places Host and its own headers where it likes; ours keep
  // their order and spelling among them.
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& header : got.headers) {
    if (header.first.starts_with("x-") || header.first.starts_with("X-")) ours.push_back(header);
  }
  EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{
                      {"x-Client-Zeta", "7"}, {"X-HWID", "0f3c-ab"}, {"x-alpha", "a b  c"}}));
  // A client sent through the stand-in as its proxy tunnels to the real name.
  platform::HttpClientOptions options;
  vendor_->configure(options);
  EXPECT_EQ(got.via_connect,
            options.proxy == platform::ProxyPolicy::Explicit ? "api.sorvanelle.test:443" : "");
}

TEST_F(VendorStandInTest, ChoosesRoutesByHeaderValueAndRereadsThemPerRequest) {
  const std::string label_agent = "vendor-test-labels/2";
  // The conditional route comes second and still wins for its header value.
  VendorRoute labels = vendor_route("sub1.sorvanelle.test", "/s/key", 200, {}, "labels");
  labels.when_header = {{"user-agent", label_agent}};
  vendor_->set_routes({vendor_route("sub1.sorvanelle.test", "/s/key", 200, {}, "first"), labels});
  HttpRequest first = get("sub1.sorvanelle.test", "/s/key");
  HttpRequest label = first;
  label.user_agent = label_agent;
  HttpRequest near_label = first;
  near_label.user_agent = label_agent + "x";
  const struct {
    const char* name;
    const HttpRequest& request;
    const char* body;
  } rows[] = {
      {"the client's user agent", first, "first"},
      {"the label user agent", label, "labels"},
      {"a user agent that only starts the same", near_label, "first"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = send(row.request);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->body, row.body);
  }

  vendor_->set_routes({vendor_route("sub1.sorvanelle.test", "/s/key", 503, {}, "later")});
  auto changed = send(first);
  ASSERT_TRUE(changed) << changed.error().text;
  EXPECT_EQ(changed->status, 503);
  EXPECT_EQ(changed->body, "later");
}

TEST_F(VendorStandInTest, FailuresReachTheClientAsItsErrorKinds) {
  VendorRoute stall = vendor_route("sub1.sorvanelle.test", "/s/stall");
  stall.stall = true;
  VendorRoute cut = vendor_route("sub1.sorvanelle.test", "/s/cut", 200, {}, "0123456789abcdef");
  cut.cut_body_after = 5;
  // A route for every host: only the certificate can stop a request for it.
  vendor_->set_routes({stall, cut, vendor_route("", "/s/any", 200, {}, "reached")});
  const struct {
    const char* name;
    const char* host;
    const char* path;
    std::chrono::milliseconds deadline;
    HttpErrorKind kind;
  } rows[] = {
      {"a stalled answer", "sub1.sorvanelle.test", "/s/stall", 1s, HttpErrorKind::Timeout},
      {"a body cut short", "sub1.sorvanelle.test", "/s/cut", 20s, HttpErrorKind::Protocol},
      {"a name the certificate lacks", "other.sorvanelle.test", "/s/any", 20s, HttpErrorKind::Tls},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = send(get(row.host, row.path), row.deadline);
    ASSERT_FALSE(response) << response->status << " " << response->body;
    EXPECT_EQ(response.error().kind, row.kind) << response.error().text;
  }
  // The stalled and the cut request were read; the refused one never got past
  // TLS. The server answers each connection on its own thread, so the stalled
  // one may be recorded after the cut one.
  // The client gave up on the stalled one after its deadline, which says
  // nothing about when the server got to it: wait for it, within a bound.
  std::vector<VendorRequest> seen = vendor_->requests();
  for (int round = 0; seen.size() < 2 && round < 200; ++round) {
    std::this_thread::sleep_for(100ms);
    seen = vendor_->requests();
  }
  std::vector<std::string> paths;
  for (const VendorRequest& request : seen) paths.push_back(request.path_and_query);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/s/cut", "/s/stall"}));
}

}  // namespace
}  // namespace sorvanelle::test
