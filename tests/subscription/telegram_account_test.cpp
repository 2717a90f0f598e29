#include "subscription/telegram_account.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/loopback_http_server.h"
#include "support/vendor_stand_in.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CannedAnswer;
using test::CommandHarness;
using test::LoopbackHttpServer;

// The account service as a loopback server answering every request alike.
struct AccountService {
  explicit AccountService(int status, std::string body)
      : server([status, body](const test::RecordedRequest&) {
          return CannedAnswer{test::http_answer(status, {"Content-Type: application/json"}, body)};
        }) {
    h.app.account_service = {false, "127.0.0.1", server.port()};
  }
  Answer call(const std::string& name, const std::string& payload = "{}") {
    return h.call(name, payload);
  }
  LoopbackHttpServer server;
  CommandHarness h;
};

TEST(TelegramAccount, EachCommandIsOneRequestAnsweredAsItsRecord) {
  {
    AccountService service(200, R"({"token":"t1","bot_link":"https://t.me/bot?start=t1","x":1})");
    EXPECT_EQ(service.call("create_tg_auth_session"),
              (Answer{true, R"({"token":"t1","bot_link":"https://t.me/bot?start=t1"})"}));
    const auto requests = service.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/auth/session/create");
    EXPECT_EQ(requests[0].header("User-Agent"), nullptr) << "no headers of our own";
  }
  {
    AccountService service(200, R"({"status":"pending"})");
    EXPECT_EQ(service.call("poll_tg_auth_status", R"({"token":"a/b?c#d e"})"),
              (Answer{true, R"({"status":"pending","short_uuid":null,"subscription_url":null,)"
                            R"("telegram_id":null,"username":null})"}));
    EXPECT_EQ(service.server.requests().at(0).target, "/api/auth/session/status/a%2Fb%3Fc%23d%20e");
  }
  {
    AccountService service(200,
                           R"({"displayName":"Ann","isActive":null,"telegramId":42,"extra":[]})");
    EXPECT_EQ(service.call("get_telegram_profile", R"({"shortUuid":"s1"})"),
              (Answer{true, R"({"displayName":"Ann","username":null,"telegramId":42,)"
                            R"("avatarUrl":null,"isActive":null,"planType":null})"}));
    EXPECT_EQ(service.server.requests().at(0).target, "/api/public/subscription/s1/profile");
  }
}

TEST(TelegramAccount, FailuresAnswerTheirTexts) {
  {
    AccountService service(500, "not read");
    EXPECT_EQ(service.call("create_tg_auth_session"),
              (Answer{false, test::string_answer(
                                 "Server returned error status: 500 Internal Server Error")}));
  }
  {
    AccountService service(299, "{}");
    EXPECT_EQ(service.call("get_telegram_profile", R"({"shortUuid":"s"})"),
              (Answer{false, test::string_answer(
                                 "Failed to parse response: missing field `displayName` at "
                                 "line 1 column 2")}));
  }
  {
    AccountService service(200, R"({"status":"ok","status":"ok"})");
    const Answer answer = service.call("poll_tg_auth_status", R"({"token":"t"})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json.rfind("\"Failed to parse response: duplicate field `status`", 0), 0u);
  }
  {
    CommandHarness h;
    h.app.account_service = {false, "127.0.0.1", 9};  // discard port: nothing listens
    const Answer answer = h.call("create_tg_auth_session");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json.rfind("\"Failed to send request: ", 0), 0u) << answer.json;
  }
  {
    CommandHarness h;
    EXPECT_EQ(h.call("poll_tg_auth_status", R"({"token":5})"),
              (Answer{false,
                      test::string_answer("invalid args `token` for command `poll_tg_auth_status`: "
                                          "invalid type: integer `5`, expected a string at line 1 "
                                          "column 10")}));
  }
  {
    // Dot segments would name a parent path once resolved: refused unsent.
    AccountService service(200, "{}");
    for (const char* payload : {R"({"token":".."})", R"({"shortUuid":"."})"}) {
      const char* command = payload[2] == 't' ? "poll_tg_auth_status" : "get_telegram_profile";
      const Answer answer = service.call(command, payload);
      EXPECT_FALSE(answer.ok) << payload;
      EXPECT_EQ(answer.json.rfind("\"Failed to send request: the path segment", 0), 0u)
          << answer.json;
    }
    EXPECT_TRUE(service.server.requests().empty());
  }
  EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
}

// The desktop test build sends the account calls to the vendor stand-in the
// same way as the subscription: over TLS under the service's own name.
TEST(TelegramAccount, FollowsTheVendorClientAdjustment) {
  test::VendorStandIn vendor({"account.sorvanelle.test"});
  SORVANELLE_REQUIRE_VENDOR(vendor);
  vendor.set_routes({test::vendor_route("account.sorvanelle.test", "/api/auth/session/create", 200,
                                        {"Content-Type: application/json"},
                                        R"({"token":"t2","bot_link":"https://t.me/b?start=t2"})")});
  CommandHarness h;
  h.app.account_service = {true, "account.sorvanelle.test", 443};
  h.app.adjust_vendor_client = [&vendor](platform::HttpClientOptions& options) {
    vendor.configure(options);
  };
  EXPECT_EQ(h.call("create_tg_auth_session"),
            (Answer{true, R"({"token":"t2","bot_link":"https://t.me/b?start=t2"})"}));
  const auto requests = vendor.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].host, "account.sorvanelle.test");
  EXPECT_EQ(requests[0].method, "POST");
}

}  // namespace
}  // namespace sorvanelle
