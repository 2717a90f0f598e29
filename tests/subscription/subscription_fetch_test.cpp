#include "subscription/subscription_fetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/read_file.h"
#include "subscription/request_texts.h"
#include "subscription/subscription_request.h"
#include "support/command_harness.h"
#include "support/test_paths.h"
#include "support/vendor_stand_in.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::vendor_route;
using test::VendorRoute;

constexpr const char* kHostA = "sub1.sorvanelle.test";
constexpr const char* kHostB = "sub2.sorvanelle.test";
constexpr const char* kSkipHost = "sub3.sorvanelle.test";

std::string fixture(const std::string& name) {
  return platform::read_file(test::fixture_dir() / "subscription" / name).value();
}

std::string fetch_payload(const std::string& url, const std::string& mode) {
  return nlohmann::json{{"request", {{"url", url}, {"mode", mode}}}}.dump();
}

// One stand-in for the suite: making its certificates takes a moment.
class SubscriptionFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vendor_ = new test::VendorStandIn(
        {kHostA, kHostB, kSkipHost, "api.sorvanelle.test", "evil.test", "localhost"});
  }
  static void TearDownTestSuite() {
    delete vendor_;
    vendor_ = nullptr;
  }
  void SetUp() override {
    SORVANELLE_REQUIRE_VENDOR(*vendor_);
    vendor_->clear_requests();
    h.app.environment_variable = [](std::string_view) -> std::optional<std::string> {
      return "TEST-PC";
    };
    h.app.adjust_vendor_client = [this](platform::HttpClientOptions& options) {
      options.deadline = deadline;
      vendor_->configure(options);
    };
  }
  Answer fetch(const std::string& url, const std::string& mode = "proxy") {
    return h.call("fetch_subscription", fetch_payload(url, mode));
  }
  std::string hwid() { return platform::read_file(h.app_data_dir() / "identity" / "hwid").value(); }
  VendorRoute label_route(const std::string& host, const std::string& path, std::string body) {
    VendorRoute route =
        vendor_route(host, path, 200, {"Content-Type: application/json"}, std::move(body));
    route.when_header = {{"User-Agent", texts.label_user_agent}};
    return route;
  }

  static test::VendorStandIn* vendor_;
  test::CommandHarness h;
  std::chrono::milliseconds deadline{18'000};
  const SubscriptionRequestTexts texts = subscription_request_texts();
};

test::VendorStandIn* SubscriptionFetch::vendor_ = nullptr;

TEST_F(SubscriptionFetch, FullFetchSendsTheDeviceHeadersAndStoresTheLinkAsSent) {
  vendor_->set_routes({
      vendor_route(kHostA, "/sub/abcdefgh", 200,
                   {"Content-Type: text/plain; charset=utf-8",
                    "Subscription-Userinfo: upload=1073741824; download=2147483648; "
                    "total=10737418240; expire=1893456000",
                    "Profile-Title: Sorvanelle Premium", "Announce: Maintenance on Sunday",
                    "x-hwid-limit: 3", "x-hwid-active: true", "x-hwid-devices-used: 1"},
                   fixture("share_links.txt")),
      label_route(kHostA, "/sub/abcdefgh", fixture("labels.json")),
  });
  const std::string link = "  https://sub1.sorvanelle.test/sub/abcdefgh\n";
  const Answer answer = fetch(link, "PROXY");
  ASSERT_TRUE(answer.ok) << answer.json;

  // The same fixtures answer the same bytes on every platform; only the
  // moment of the fetch differs.
  std::string stable = std::regex_replace(answer.json, std::regex(R"("lastUpdatedAt":"[^"]*")"),
                                          R"("lastUpdatedAt":"<now>")");
  stable = std::regex_replace(stable, std::regex(R"("daysLeft":\d+)"), R"("daysLeft":"<days>")");
  EXPECT_EQ(stable, fixture("fetch/full_fetch_answer.json"));

  const auto requests = vendor_->requests();
  ASSERT_EQ(requests.size(), 2u) << "the subscription and its labels";
  const std::vector<std::pair<std::string, std::string>> device_headers = {
      {texts.client_header_a.name, texts.client_header_a.value},
      {texts.client_header_b.name, texts.client_header_b.value},
      {texts.identity_header, hwid()},
      {texts.client_header_c.name, texts.client_header_c.value},
      {texts.platform_header, "windows"},
      {texts.device_header, "SorvanelleWindows(TEST-PC)"},
      {texts.version_header, "1.1.9"},
      {texts.format_header, "proxy"},
  };
  for (const auto& request : requests) {
    EXPECT_EQ(request.host, kHostA);
    EXPECT_EQ(request.path_and_query, "/sub/abcdefgh");
    std::vector<std::pair<std::string, std::string>> ours;
    for (const auto& header : request.headers) {
      for (const auto& expected : device_headers) {
        if (platform::http_name_equal(header.first, expected.first)) ours.push_back(header);
      }
    }
    EXPECT_EQ(ours, device_headers) << "in this order, with these values";
  }
  EXPECT_EQ(*requests[0].header("User-Agent"), subscription_user_agent(texts, "proxy"));
  EXPECT_EQ(*requests[0].header("Accept"), texts.accept_value);
  EXPECT_EQ(*requests[1].header("User-Agent"), texts.label_user_agent);
  EXPECT_EQ(*requests[1].header("Accept"), "*/*");

  const auto settings = nlohmann::json::parse(platform::read_file(h.settings_path()).value());
  EXPECT_EQ(settings["subscriptionUrl"], link) << "untrimmed, as sent";
  EXPECT_EQ(settings["mode"], "PROXY");
  EXPECT_EQ(h.effects.events, std::vector<std::string>{"autostart on"}) << "the save re-applied it";
}

TEST_F(SubscriptionFetch, LabelsAreOptional) {
  // The third host gets no label request at all.
  vendor_->set_routes({vendor_route(kSkipHost, "/s/1", 200, {}, fixture("share_links.txt"))});
  ASSERT_TRUE(fetch("https://sub3.sorvanelle.test/s/1").ok);
  EXPECT_EQ(vendor_->requests().size(), 1u);

  // A label request that never answers costs the labels, not the fetch.
  vendor_->clear_requests();
  deadline = std::chrono::milliseconds(1500);
  VendorRoute stalled = label_route(kHostA, "/s/1", "[]");
  stalled.stall = true;
  vendor_->set_routes({vendor_route(kHostA, "/s/1", 200, {}, fixture("share_links.txt")), stalled});
  const Answer answer = fetch("https://sub1.sorvanelle.test/s/1");
  ASSERT_TRUE(answer.ok) << answer.json;
  const auto hosts = nlohmann::json::parse(answer.json)["hosts"];
  EXPECT_FALSE(hosts.empty());
  EXPECT_EQ(vendor_->requests().size(), 2u);

  // Failing and empty label answers change nothing either.
  vendor_->set_routes({vendor_route(kHostA, "/s/1", 200, {}, fixture("share_links.txt")),
                       label_route(kHostA, "/s/1", "not labels")});
  const Answer unlabelled = fetch("https://sub1.sorvanelle.test/s/1");
  ASSERT_TRUE(unlabelled.ok);
  EXPECT_EQ(nlohmann::json::parse(unlabelled.json)["hosts"], hosts);
}

TEST_F(SubscriptionFetch, StatusFailuresAnswerTheSnippetAndStoreNothing) {
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {404, "Not\r\nFound\there", "subscription endpoint returned HTTP 404: Not  Found here"},
      {500, std::string(500, 'e'),
       "subscription endpoint returned HTTP 500: " + std::string(180, 'e')},
      {301, "no location", "subscription endpoint returned HTTP 301: no location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    vendor_->set_routes({vendor_route(kHostA, "/s/x", c.status, {}, c.body)});
    EXPECT_EQ(fetch("https://sub1.sorvanelle.test/s/x"),
              (Answer{false, test::string_answer(c.expected)}));
  }
  EXPECT_FALSE(fs::exists(h.settings_path()));
  EXPECT_TRUE(fs::exists(h.app_data_dir() / "identity" / "hwid"));
}

TEST_F(SubscriptionFetch, RedirectsOnlyToAllowedHttpsHosts) {
  // Followed: an allowed host, over https, with the device headers again.
  vendor_->set_routes({
      vendor_route(kHostA, "/old", 302, {"Location: https://sub2.sorvanelle.test/new?x=1"}, ""),
      vendor_route(kHostB, "/new?x=1", 200, {}, ""),
  });
  const Answer followed = fetch("https://sub1.sorvanelle.test/old", "tun");
  ASSERT_TRUE(followed.ok) << followed.json;
  EXPECT_EQ(nlohmann::json::parse(followed.json)["response"]["bodyBytes"], 0);
  EXPECT_EQ(nlohmann::json::parse(followed.json)["hosts"], nlohmann::json::array());
  // The redirected hop carries the device headers as the first one did.
  int hops = 0;
  for (const auto& request : vendor_->requests()) {
    if (request.host != kHostB) continue;
    ++hops;
    const std::string* identity = request.header(texts.identity_header);
    ASSERT_NE(identity, nullptr) << request.target;
    EXPECT_EQ(*identity, hwid());
    const std::string* format = request.header(texts.format_header);
    ASSERT_NE(format, nullptr) << request.target;
    EXPECT_EQ(*format, "tun");
  }
  EXPECT_GE(hops, 1);

  // Refused: another host, plain http, or a link the reader cannot take. The
  // 3xx is then the answer, and the other host never sees a request.
  for (const char* location : {"https://evil.test/steal", "http://sub2.sorvanelle.test/new",
                               "//evil.test/x", "https://evil.test\\@sub2.sorvanelle.test/"}) {
    SCOPED_TRACE(location);
    vendor_->clear_requests();
    vendor_->set_routes(
        {vendor_route(kHostA, "/old", 302, {std::string("Location: ") + location}, "moved"),
         vendor_route("evil.test", "", 200, {}, "")});
    EXPECT_EQ(
        fetch("https://sub1.sorvanelle.test/old"),
        (Answer{false, test::string_answer("subscription endpoint returned HTTP 302: moved")}));
    for (const auto& request : vendor_->requests()) EXPECT_NE(request.host, "evil.test");
  }

  // A loop ends after five hops with the last redirect as the answer.
  vendor_->clear_requests();
  vendor_->set_routes({vendor_route(kHostA, "/loop", 307, {"Location: /loop"}, "again")});
  EXPECT_EQ(fetch("https://sub1.sorvanelle.test/loop"),
            (Answer{false, test::string_answer("subscription endpoint returned HTTP 307: again")}));
  EXPECT_EQ(vendor_->requests().size(), 6u);
}

TEST_F(SubscriptionFetch, WhitelistTrafficFromTheVendorEndpoint) {
  vendor_->set_routes({
      vendor_route(kHostA, "/whitelist-sub/abcdef123", 200, {}, ""),
      vendor_route("api.sorvanelle.test", "/v1/public/bstraffic/abcdef123/usage.json", 200,
                   {"Content-Type: application/json"},
                   R"({"remainingBytes":2147483648,"limitBytes":10737418240})"),
  });
  const Answer answer = fetch("https://sub1.sorvanelle.test/whitelist-sub/abcdef123");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(nlohmann::json::parse(answer.json)["subscription"]["bsTraffic"],
            nlohmann::json::parse(R"({"usedBytes":8589934592,"remainingBytes":2147483648,)"
                                  R"("limitBytes":10737418240})"));
  const auto requests = vendor_->requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1].host, "api.sorvanelle.test");
  EXPECT_EQ(requests[1].header(texts.identity_header), nullptr) << "no device headers there";
}

TEST_F(SubscriptionFetch, SettingsThatCannotBeReadDropTheFetchedData) {
  vendor_->set_routes({vendor_route(kHostA, "/s/1", 200, {}, fixture("share_links.txt"))});
  fs::create_directories(h.app_data_dir());
  std::ofstream(h.settings_path()) << "{ not json";
  const Answer answer = fetch("https://sub1.sorvanelle.test/s/1");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json.rfind("\"failed to parse settings: ", 0), 0u) << answer.json;
  EXPECT_EQ(platform::read_file(h.settings_path()).value(), "{ not json");
}

TEST_F(SubscriptionFetch, SendFailuresAreRequestErrors) {
  deadline = std::chrono::milliseconds(1500);
  VendorRoute stalled = vendor_route(kHostA, "/slow", 200, {}, "");
  stalled.stall = true;
  VendorRoute cut = vendor_route(kHostA, "/cut", 200, {}, std::string(1000, 'x'));
  cut.cut_body_after = 10;
  vendor_->set_routes({stalled, cut});
  for (const char* link :
       {"https://sub1.sorvanelle.test/slow", "https://sub1.sorvanelle.test/cut"}) {
    SCOPED_TRACE(link);
    const Answer answer = fetch(link);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json.rfind("\"subscription request failed: ", 0), 0u) << answer.json;
  }
}

TEST_F(SubscriptionFetch, BodiesAboveTheLimitFailWithTheSizeError) {
  constexpr std::uint64_t kLimit = 32 * 1024 * 1024;
  const std::string too_large = "subscription request failed: response larger than 32 MiB";
  const struct {
    const char* name;
    std::uint64_t fill;
    bool chunked;
    bool fits;
  } rows[] = {
      {"announced one byte over", kLimit + 1, false, false},
      {"chunked one byte over", kLimit + 1, true, false},
      {"chunked far over", 20 * kLimit, true, false},
      {"chunked to the limit", kLimit, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VendorRoute route = vendor_route(kSkipHost, "/s/big", 200, {}, "");
    route.fill_bytes = row.fill;
    route.chunked = row.chunked;
    vendor_->set_routes({route});
    const Answer answer = fetch("https://sub3.sorvanelle.test/s/big");
    if (row.fits) {
      ASSERT_TRUE(answer.ok) << answer.json;
      EXPECT_EQ(nlohmann::json::parse(answer.json)["response"]["bodyBytes"], kLimit);
    } else {
      EXPECT_EQ(answer, (Answer{false, test::string_answer(too_large)}));
    }
  }

  // A label body above the limit only costs the labels.
  VendorRoute labels = label_route(kHostA, "/s/1", "[]");
  labels.fill_bytes = kLimit + 1;
  labels.chunked = true;
  vendor_->set_routes({vendor_route(kHostA, "/s/1", 200, {}, fixture("share_links.txt")), labels});
  const Answer unlabelled = fetch("https://sub1.sorvanelle.test/s/1");
  ASSERT_TRUE(unlabelled.ok) << unlabelled.json;
  EXPECT_FALSE(nlohmann::json::parse(unlabelled.json)["hosts"].empty());
}

TEST_F(SubscriptionFetch, TheDeadlineCoversEveryRedirectHop) {
  // Each hop alone is well inside the deadline; both together are not.
  deadline = std::chrono::milliseconds(2000);
  VendorRoute first =
      vendor_route(kHostA, "/old", 302, {"Location: https://sub2.sorvanelle.test/new"}, "");
  first.delay = std::chrono::milliseconds(1200);
  VendorRoute second = vendor_route(kHostB, "/new", 200, {}, fixture("share_links.txt"));
  second.delay = std::chrono::milliseconds(1200);
  vendor_->set_routes({first, second});
  const Answer answer = fetch("https://sub1.sorvanelle.test/old");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json.rfind("\"subscription request failed: ", 0), 0u) << answer.json;
}

// The link check needs no network: nothing that fails it is ever sent.
TEST(SubscriptionLinkCheck, RefusedLinksAnswerTheirTexts) {
  const std::string not_allowed =
      "subscription host is not allowed; use sub1.sorvanelle.test, sub2.sorvanelle.test, or "
      "sub3.sorvanelle.test";
  const std::string bad_scheme = "subscription URL must start with https://";
  const std::pair<const char*, const std::string*> cases[] = {
      {"http://sub1.sorvanelle.test/x", &bad_scheme},
      {"ftp://sub1.sorvanelle.test/x", &bad_scheme},
      {"sub1.sorvanelle.test/x", &bad_scheme},
      {"https://sub1.sorvanelle.test:99999/x", &bad_scheme},
      {"", &bad_scheme},
      {"https://sub1.sorvanelle.test.evil.test/x", &not_allowed},
      {"https://xsub1.sorvanelle.test/x", &not_allowed},
      {"https://sub1.sorvanelle.test./x", &not_allowed},
      {"https://evil.test\\@sub1.sorvanelle.test/x", &not_allowed},
      {"https://sub1.sorvanelle.test@evil.test/x", &not_allowed},
  };
  for (const auto& [link, expected] : cases) {
    SCOPED_TRACE(link);
    test::CommandHarness h;
    EXPECT_EQ(h.call("fetch_subscription", fetch_payload(link, "tun")),
              (Answer{false, test::string_answer(*expected)}));
    EXPECT_TRUE(fs::exists(h.app_data_dir() / "identity" / "hwid"))
        << "the identity comes before the link check";
    EXPECT_FALSE(fs::exists(h.settings_path()));
  }

  test::CommandHarness h;
  const Answer missing = h.call("fetch_subscription", R"({"request":{"mode":"tun"}})");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("missing field `url`"), std::string::npos) << missing.json;
  EXPECT_EQ(h.call("fetch_subscription", R"({"request":["https://x.test/","tun","more"]})"),
            (Answer{false, test::string_answer(
                               "invalid args `request` for command `fetch_subscription`: invalid "
                               "length 3, expected struct FetchSubscriptionRequest with 2 "
                               "elements at line 1 column 43")}));
}

}  // namespace
}  // namespace sorvanelle
