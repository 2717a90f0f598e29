/*
 * Runs the platform's HTTP client against small servers on the loopback address. A test hands a
 * server fixed raw bytes, sends a request through a client built from direct_options, then checks
 * both sides: the response or error the caller gets, and the request the server recorded. Most
 * cases are rows of a table sharing one client, so a row's settings travel in the HttpRequest, not
 * in the client's options. Malformed and truncated answers are written out by hand, because they
 * must reach the client exactly as given.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"

namespace sorvanelle::platform {
namespace {

using test::CannedAnswer;
using test::http_answer;
using test::LoopbackHttpServer;
using test::RecordedRequest;

using namespace std::chrono_literals;

// The lambda owns a copy of the bytes, so it can outlive the argument. What was asked makes no
// difference to the answer.
LoopbackHttpServer::Answer always(std::string bytes) {
  return [bytes](const RecordedRequest&) { return CannedAnswer{bytes}; };
}

// The proxy is off so that proxy settings on the machine cannot divert loopback traffic. The long
// deadline leaves slow machines room; tests that expect a failure set a shorter one on the
// request.
HttpClientOptions direct_options() {
  HttpClientOptions options;
  options.user_agent = "SorvanelleVPN/1.0 (test)";
  options.accept = "application/json";
  options.proxy = ProxyPolicy::None;
  options.deadline = 20s;
  return options;
}

// The method is left at its default, which the first test sees arrive as GET.
HttpRequest get(std::uint16_t port, std::string path_and_query) {
  HttpRequest request;
  request.scheme = HttpScheme::Http;
  request.host = "127.0.0.1";
  request.port = port;
  request.path_and_query = std::move(path_and_query);
  return request;
}

// The caller's header names a request carries, in order. Where the library
// puts its own (Host, User-Agent) among them differs: WinHTTP sends them last.
std::vector<std::string> sent_names(const RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) {
    if (name.starts_with("X-")) names.push_back(name);
  }
  return names;
}

// `expected` nullptr: the request must not carry the header at all.
void expect_header(const RecordedRequest& request, const char* name, const char* expected) {
  SCOPED_TRACE(name);
  const std::string* value = request.header(name);
  if (expected == nullptr) {
    // The streamed *value is evaluated only when the check fails, and then the pointer is not
    // null.
    EXPECT_EQ(value, nullptr) << *value;
    return;
  }
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, expected);
}

TEST(HttpClient, SendsExactlyTheCheckedTargetAndHeadersInOrder) {
  // The length is given because the literal holds a NUL, which would otherwise end the string
  // after "bytes". It counts 5 letters, the NUL, 8 characters of "with nul" and the final 0xFF:
  // 15.
  const std::string body("bytes\0with nul\xff", 15);
  LoopbackHttpServer server(always(http_answer(200, {}, body)));
  auto client = make_http_client(direct_options());

  HttpRequest request = get(server.port(), "/api/../sub/%2e%2E/x%2Fy?token=a%20b&z=1");
  // The empty value is deliberate input: the header must arrive with nothing after the colon, not
  // be left out. libcurl, for one, drops a header written as a bare "Name:".
  request.headers = {{"X-Hwid", "abc"}, {"X-Device-Os", "Windows"}, {"X-Empty", ""}};
  auto response = client->send(request);

  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, body);
  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest seen = server.requests()[0];
  EXPECT_EQ(seen.method, "GET");
  // Neither dot segments nor escapes are touched: the path is what was checked.
  EXPECT_EQ(seen.target, "/api/../sub/%2e%2E/x%2Fy?token=a%20b&z=1");
  ASSERT_NE(seen.header("Host"), nullptr);
  // The port belongs in Host because it is not the scheme's default.
  EXPECT_EQ(*seen.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(*seen.header("User-Agent"), "SorvanelleVPN/1.0 (test)");
  EXPECT_EQ(*seen.header("Accept"), "application/json");
  ASSERT_NE(seen.header("X-Empty"), nullptr);
  EXPECT_EQ(*seen.header("X-Empty"), "");
  const std::vector<std::string> names = sent_names(seen);
  EXPECT_EQ(names, (std::vector<std::string>{"X-Hwid", "X-Device-Os", "X-Empty"}));
}

// An override has three states: nullopt keeps the client's value, a text replaces it, and an empty
// text removes the header altogether.
TEST(HttpClient, RequestReplacesOrDropsUserAgentAndAccept) {
  const struct {
    const char* name;
    std::optional<std::string> user_agent, accept;
    const char* sent_user_agent;  // nullptr: no such header
    const char* sent_accept;
  } rows[] = {
      {"client values", std::nullopt, std::nullopt, "SorvanelleVPN/1.0 (test)", "application/json"},
      {"replaced", "Other/2", "text/plain", "Other/2", "text/plain"},
      {"dropped", "", "", nullptr, nullptr},
  };
  LoopbackHttpServer server(always(http_answer(204, {}, "")));
  auto client = make_http_client(direct_options());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpRequest request = get(server.port(), "/");
    request.user_agent = row.user_agent;
    request.accept = row.accept;
    ASSERT_TRUE(client->send(request));
    // send has returned by now, so the last recorded request is this row's.
    const RecordedRequest seen = server.requests().back();
    expect_header(seen, "User-Agent", row.sent_user_agent);
    expect_header(seen, "Accept", row.sent_accept);
  }
}

TEST(HttpClient, PostsTheBodyAsGivenWithoutAddedContentType) {
  const struct {
    const char* name;
    std::string body;
    std::vector<HttpHeader> headers;
    const char* content_type;  // nullptr: none sent
  } rows[] = {
      {"empty", "", {}, nullptr},
      {"json", R"({"a":1})", {{"Content-Type", "application/json"}}, "application/json"},
      // Large enough that libcurl would otherwise wait for a 100 Continue.
      {"large", std::string(70'000, 'x'), {}, nullptr},
  };
  LoopbackHttpServer server(always(http_answer(200, {}, "ok")));
  auto client = make_http_client(direct_options());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpRequest request = get(server.port(), "/post");
    request.method = HttpMethod::Post;
    request.body = row.body;
    request.headers = row.headers;
    auto response = client->send(request);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->body, "ok");
    const RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, row.body);
    // Required for the empty body too, where the value must be "0".
    ASSERT_NE(seen.header("Content-Length"), nullptr);
    EXPECT_EQ(*seen.header("Content-Length"), std::to_string(row.body.size()));
    // libcurl adds "Expect: 100-continue" to large posts by itself, so the client has to suppress
    // it.
    EXPECT_EQ(seen.header("Expect"), nullptr);
    expect_header(seen, "Content-Type", row.content_type);
  }
}

TEST(HttpClient, ResponseHeadersKeepFirstValueStrippedOfBlanks) {
  // The answer mixes trailing blanks, a tab after the colon, a value of blanks only, and one name
  // sent twice in different case.
  LoopbackHttpServer server(always(http_answer(200,
                                               {
                                                   "Subscription-Userinfo: upload=1; total=2 \t ",
                                                   "profile-title:\tbase64:SGk=",
                                                   "X-Twice: first",
                                                   "x-twice: second",
                                                   "X-Blank:   ",
                                                   "Content-Type: text/plain",
                                               },
                                               "body")));
  auto client = make_http_client(direct_options());
  auto response = client->send(get(server.port(), "/"));
  ASSERT_TRUE(response) << response.error().text;

  const struct {
    const char* asked;
    const char* value;
  } rows[] = {
      {"subscription-userinfo", "upload=1; total=2"},
      {"Profile-Title", "base64:SGk="},
      {"X-TWICE", "first"},
      {"x-blank", ""},
      {"content-type", "text/plain"},
  };
  // The names are asked for in a different case than they were sent, so lookup has to ignore case.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.asked);
    const std::string* value = response->header(row.asked);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, row.value);
  }
  EXPECT_EQ(response->header("Missing"), nullptr);
  // Counts over the stored list, not through header(), to show that the second X-Twice was dropped
  // and not merely hidden behind the first.
  int twice = 0;
  for (const HttpHeader& h : response->headers) twice += http_name_equal(h.name, "x-twice");
  EXPECT_EQ(twice, 1);
}

TEST(HttpClient, RedirectComesBackToTheCaller) {
  LoopbackHttpServer server(
      always(http_answer(302, {"Location: http://127.0.0.1:1/elsewhere"}, "moved")));
  auto client = make_http_client(direct_options());
  auto response = client->send(get(server.port(), "/start"));
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 302);
  ASSERT_NE(response->header("Location"), nullptr);
  EXPECT_EQ(*response->header("Location"), "http://127.0.0.1:1/elsewhere");
  // One request in total: the client did not follow Location, and the decision stays with the
  // caller.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, ErrorsAreSortedByKind) {
  // A port that was just free: nothing listens there.
  std::uint16_t closed_port = 0;
  {
    // Port 0 lets the system pick a free port. Leaving the block closes the acceptor, and only
    // then is the port unused again.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    closed_port = probe.local_endpoint().port();
  }
  LoopbackHttpServer stalling([](const RecordedRequest&) { return CannedAnswer{"", true}; });
  LoopbackHttpServer garbage(always("this is not HTTP at all\r\n\r\n"));
  // Announces 100 bytes but delivers 10, so the connection ends in the middle of the body.
  LoopbackHttpServer cut_short(always("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten.."));

  const struct {
    const char* name;
    std::uint16_t port;
    HttpErrorKind kind;
  } rows[] = {
      {"nothing listens", closed_port, HttpErrorKind::Connect},
      {"no answer before the deadline", stalling.port(), HttpErrorKind::Timeout},
      {"not HTTP", garbage.port(), HttpErrorKind::Protocol},
      {"body cut short", cut_short.port(), HttpErrorKind::Protocol},
  };
  auto client = make_http_client(direct_options());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpRequest request = get(row.port, "/");
    // Replaces the client's 20 s, so the stalled row ends after about half a second.
    request.deadline = 500ms;
    auto response = client->send(request);
    ASSERT_FALSE(response) << "status " << response->status;
    EXPECT_EQ(response.error().kind, row.kind)
        << http_error_kind_text(response.error().kind) << ": " << response.error().text;
    EXPECT_FALSE(response.error().text.empty());
  }
}

// Builds an answer without Content-Length, so the client can learn the body's size only by reading
// it. Each chunk is preceded by its length in hexadecimal, and a chunk of length zero ends the
// body.
std::string chunked_answer(int status, const std::vector<std::string>& chunks) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) +
                       " X\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (const std::string& chunk : chunks) {
    // to_chars writes no terminator, so one byte is held back for the NUL placed at the returned
    // end. A chunk of 102400 bytes gives "19000".
    char size[32];
    *std::to_chars(size, size + sizeof size - 1, chunk.size(), 16).ptr = '\0';
    answer += std::string(size) + "\r\n" + chunk + "\r\n";
  }
  return answer + "0\r\n\r\n";
}

TEST(HttpClient, BodyLimitHoldsWhileReading) {
  // 102400 bytes. A body of exactly this size is still accepted; one byte more is refused, whether
  // the size was announced or only found while reading.
  constexpr std::uint64_t kLimit = 100 * 1024;
  const std::string at_limit(kLimit, 'a');
  const struct {
    const char* name;
    std::string answer;
    bool fits;
  } rows[] = {
      {"announced at the limit", http_answer(200, {}, at_limit), true},
      {"chunked to the limit", chunked_answer(200, {at_limit.substr(1), "b"}), true},
      {"announced one byte over", http_answer(200, {}, at_limit + "b"), false},
      // The length alone decides: nothing of the body needs to arrive.
      {"announced far over", "HTTP/1.1 200 OK\r\nContent-Length: 9999999999\r\n\r\nx", false},
      {"chunked one byte over", chunked_answer(200, {at_limit, "b"}), false},
      {"an error status over", chunked_answer(500, {at_limit, "b"}), false},
  };
  auto client = make_http_client(direct_options());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackHttpServer server(always(row.answer));
    HttpRequest request = get(server.port(), "/");
    request.max_body_bytes = kLimit;
    auto response = client->send(request);
    if (row.fits) {
      ASSERT_TRUE(response) << response.error().text;
      EXPECT_EQ(response->body.size(), kLimit);
      continue;
    }
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::TooLarge) << response.error().text;
    EXPECT_EQ(response.error().text, "response larger than 100 KiB");
    // "HTTP/1.1 " takes 9 characters, so the three from index 9 are the status code. The error
    // keeps the status the server sent, even though the body was given up.
    EXPECT_EQ(response.error().status, row.answer.substr(9, 3) == "500" ? 500 : 200);
  }
  // The unit is the largest that divides evenly: 32 * 1024 * 1024 is 32 MiB, while 1000 is no
  // multiple of 1024 and stays in bytes.
  EXPECT_EQ(response_too_large_text(32 * 1024 * 1024), "response larger than 32 MiB");
  EXPECT_EQ(response_too_large_text(1000), "response larger than 1000 bytes");
}

// Callers tell a request that got no answer from an answer whose body went
// wrong by the status the error carries.
TEST(HttpClient, FailuresAfterTheHeadCarryTheStatus) {
  // Complete heads with 5 of 100 announced body bytes: the status is known before the body fails.
  // The garbage answer has no status line, so its error carries 0.
  LoopbackHttpServer cut_200(always("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"));
  LoopbackHttpServer cut_404(always("HTTP/1.1 404 No\r\nContent-Length: 100\r\n\r\nshort"));
  LoopbackHttpServer garbage(always("this is not HTTP at all\r\n\r\n"));
  const struct {
    const char* name;
    std::uint16_t port;
    int status;
  } rows[] = {
      {"200 cut short", cut_200.port(), 200},
      {"404 cut short", cut_404.port(), 404},
      {"not HTTP", garbage.port(), 0},
  };
  auto client = make_http_client(direct_options());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpRequest request = get(row.port, "/");
    request.deadline = 2s;
    auto response = client->send(request);
    ASSERT_FALSE(response) << "status " << response->status;
    EXPECT_EQ(response.error().status, row.status) << response.error().text;
  }
}

TEST(HttpClient, ExplicitProxyReceivesTheWholeUrl) {
  // Plays the proxy and answers by itself, so no server is needed at the target address.
  LoopbackHttpServer proxy(always(http_answer(200, {}, "via proxy")));
  HttpClientOptions options = direct_options();
  options.proxy = ProxyPolicy::Explicit;
  options.proxy_host_port = "127.0.0.1:" + std::to_string(proxy.port());
  auto client = make_http_client(options);

  // Wine skips a proxy on the same host as the target; "localhost" and
  // "127.0.0.1" count as different hosts there. The proxy never connects on.
  HttpRequest request = get(9, "/sub?x=1");
  request.host = "localhost";
  auto response = client->send(request);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->body, "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // A proxy gets the absolute URL in the request line, where a direct server would see only
  // "/sub?x=1". Scheme, host and port must all be there for it to know the target.
  EXPECT_EQ(proxy.requests()[0].target, "http://localhost:9/sub?x=1");
}

}  // namespace
}  // namespace sorvanelle::platform
