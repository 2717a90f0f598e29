#include "subscription/telegram_account.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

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
      : AccountService(test::http_answer(status, {"Content-Type: application/json"}, body)) {}
  explicit AccountService(std::string raw_answer)
      : server([raw_answer](const test::RecordedRequest&) { return CannedAnswer{raw_answer}; }) {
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

// No answer at all is a send failure; an answer that came is judged by its
// status first, whatever became of its body.
TEST(TelegramAccount, RepliesAreSortedByWhatFailed) {
  const std::string record = R"({"token":"t1","bot_link":"https://t.me/bot"})";
  const std::string big(1024 * 1024 + 1, ' ');
  const auto cut_short = [](int status) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: 45\r\nConnection: close\r\n\r\n{\"token\":";
  };
  const auto chunked = [](int status, const std::string& body) {
    char size[32];
    *std::to_chars(size, size + sizeof size - 1, body.size(), 16).ptr = '\0';
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + size + "\r\n" + body +
           "\r\n0\r\n\r\n";
  };
  const struct {
    const char* name;
    std::string answer;
    std::string expected;  // the whole text, or its start when it ends in "..."
  } rows[] = {
      {"200 cut short", cut_short(200), "Failed to parse response: ..."},
      {"500 cut short", cut_short(500), "Server returned error status: 500 Internal Server Error"},
      {"425 with a body", test::http_answer(425, {}, record),
       "Server returned error status: 425 Too Early"},
      {"200 above 1 MiB, announced", test::http_answer(200, {}, big),
       "Failed to parse response: response larger than 1 MiB"},
      {"200 above 1 MiB, chunked", chunked(200, big),
       "Failed to parse response: response larger than 1 MiB"},
      {"503 above 1 MiB", chunked(503, big),
       "Server returned error status: 503 Service Unavailable"},
      {"200 of exactly 1 MiB is read", test::http_answer(200, {}, big.substr(1)),
       "Failed to parse response: ..."},
      {"not HTTP", "garbage\r\n\r\n", "Failed to send request: ..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AccountService service(row.answer);
    const Answer answer = service.call("create_tg_auth_session");
    EXPECT_FALSE(answer.ok);
    const std::string text = nlohmann::json::parse(answer.json).get<std::string>();
    if (row.expected.ends_with("...")) {
      const std::string start = row.expected.substr(0, row.expected.size() - 3);
      EXPECT_TRUE(text.starts_with(start)) << text;
      EXPECT_NE(text, start) << "with the detail";
      EXPECT_EQ(text.find("larger than"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, row.expected);
    }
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
