/*
 * Asks the running core's controller for its connections, with a loopback server in the
 * controller's place. A call needs a held core in a mode that has a configuration file; the secret
 * is read from that file, sent as a bearer token, and the JSON that comes back is passed on. The
 * tests set up the core, the file and the server's reply, then look at both the answer and the
 * requests the server recorded. Several of them are about requests that must not be made at all.
 */
#include "commands/connections_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/core_paths.h"
#include "runtime/controller_connections.h"
#include "support/command_harness.h"
#include "support/held_core.h"
#include "support/loopback_http_server.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CannedAnswer;
using test::CommandHarness;
using test::LoopbackHttpServer;
using test::RecordedRequest;

// The failure tests also search the answers for this text, which must not show up in them.
constexpr const char* kSecret = "0f6c1f0e-5d0a-4c1e-9b8e-3a2d7c4b5e6f";

// An empty value removes the variable on both systems: _putenv_s does so by itself, while setenv
// would leave it set to an empty text.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  if (*value == '\0') {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

std::string secret_answer(const std::string& text) {
  return test::string_answer(text);
}

class ConnectionsCommand : public ::testing::Test {
 protected:
  // Requests go to the port held in the app context, not to the external-controller address that
  // config_with writes.
  void SetUp() override { h.app.core_controller_port = controller.port(); }

  // Without an exit code the core counts as still running; with one it has already ended, but the
  // state does not know it yet.
  void hold_core(const std::string& mode, std::optional<std::uint32_t> exit_code = std::nullopt) {
    test::hold_core(h.state, mode, exit_code);
  }

  // Replaces the mode's file and creates the folder if needed. ASSERT_TRUE leaves only this
  // helper, so the calling test would carry on after a failure here.
  void write_config(const std::string& mode, const std::string& text) {
    auto dir = core_dir(h.app);
    ASSERT_TRUE(dir);
    std::filesystem::create_directories(*dir);
    test::write_whole_file(*dir / ("mihomo-" + mode + ".yaml"), text);
  }

  // Puts the secret line between other settings, so that reading it means searching for it. The
  // line is given without its line break.
  static std::string config_with(const std::string& secret_line) {
    return "mixed-port: 20809\nexternal-controller: 127.0.0.1:9090\n" + secret_line +
           "\nmode: rule\n";
  }

  CommandHarness h;
  // What the controller answers; each test sets it before the first call.
  CannedAnswer reply = {test::http_answer(200, {"Content-Type: application/json"}, "{}")};
  // Declared after reply, which its handler reads, so it is destroyed first, while reply still
  // exists.
  LoopbackHttpServer controller{[this](const RecordedRequest&) { return reply; }};
};

TEST_F(ConnectionsCommand, PassesTheControllersJsonOnInItsMemberOrder) {
  hold_core("proxy");
  write_config("proxy", config_with(std::string("secret: \"") + kSecret + "\""));
  // Not sorted, nested, with a float and a large number, as the controller writes them.
  const std::string body =
      R"({"downloadTotal":1024,"uploadTotal":512,"connections":[{"id":"c1",)"
      R"("metadata":{"network":"tcp","host":"example.test","destinationPort":"443"},)"
      R"("upload":12,"download":3.5,"chains":["selected"],"rule":"Match","start":null}],)"
      R"("memory":18446744073709551615})";
  reply = {test::http_answer(200, {"Content-Type: application/json"}, body)};

  // Byte for byte: sorting would move "connections" to the front, and reading 18446744073709551615
  // as a double would turn it into 18446744073709551616.
  EXPECT_EQ(h.call("get_network_connections"), (Answer{true, body}));

  const auto requests = controller.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/connections");
  // header() gives a null pointer for a missing header, so this has to stop the test before the
  // value is read.
  ASSERT_NE(requests[0].header("Authorization"), nullptr);
  EXPECT_EQ(*requests[0].header("Authorization"), std::string("Bearer ") + kSecret);
  EXPECT_TRUE(h.state.running) << "asking the controller leaves the core held";
}

TEST_F(ConnectionsCommand, ReadsTheSecretOfTheRunningModesFileOnEveryCall) {
  // Both files hold a secret; only the running mode's may be sent.
  write_config("proxy", config_with("secret: \"proxy-secret\""));
  write_config("tun", config_with("secret: 'tun-secret'"));
  hold_core("tun");
  ASSERT_TRUE(h.call("get_network_connections").ok);
  // Preparing the mode again writes a new secret: the next call sends that one.
  write_config("tun", config_with("secret: \"tun-secret-2\""));
  ASSERT_TRUE(h.call("get_network_connections").ok);

  const auto requests = controller.requests();
  // One request per call, in order. A secret kept from the first call would show up here as
  // "tun-secret" sent twice.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(*requests[0].header("Authorization"), "Bearer tun-secret");
  EXPECT_EQ(*requests[1].header("Authorization"), "Bearer tun-secret-2");
}

TEST_F(ConnectionsCommand, SendsTheSecretThatThePreparedConfigurationHolds) {
  // Here the file comes from the real preparation, which ties the format it writes to the one the
  // reader understands.
  const Answer prepared = h.call(
      "prepare_core_config",
      R"({"request":{"mode":"proxy","hostId":"h1","hostName":"Host","rawConfig":"trojan://pw@host.test:443#Name"}})");
  ASSERT_TRUE(prepared.ok) << prepared.json;
  const std::string file = test::read_whole_file(core_config_path(h.app, "proxy"));
  const auto secret = read_controller_secret(file);
  ASSERT_TRUE(secret);
  // 36 characters is the length of a UUID's text: 32 hex digits and 4 dashes.
  EXPECT_EQ(secret->size(), 36u) << *secret;
  hold_core("proxy");

  ASSERT_TRUE(h.call("get_network_connections").ok);
  const auto requests = controller.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(*requests[0].header("Authorization"), "Bearer " + *secret);
}

TEST_F(ConnectionsCommand, NeverSendsTheSecretThroughAProxy) {
  LoopbackHttpServer proxy([](const RecordedRequest&) {
    return CannedAnswer{test::http_answer(200, {}, R"({"from":"proxy"})")};
  });
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  // Clients differ in which spelling they look at, so both are set.
  const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
  for (const char* name : names) set_environment(name, proxy_url.c_str());
  // An exception list inherited from the environment could cover 127.0.0.1. The proxy would then
  // be passed over anyway and the test would show nothing.
  set_environment("no_proxy", "");
  set_environment("NO_PROXY", "");
  hold_core("proxy");
  write_config("proxy", config_with(std::string("secret: ") + kSecret));
  reply = {test::http_answer(200, {}, R"({"from":"controller"})")};

  const Answer answer = h.call("get_network_connections");
  // The variables belong to the whole process and would reach the tests that run after this one.
  for (const char* name : names) set_environment(name, "");

  // The body tells which server answered; the empty list below shows that the proxy was not even
  // tried.
  EXPECT_EQ(answer, (Answer{true, R"({"from":"controller"})"}));
  EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(ConnectionsCommand, AnswersOfTheControllerThatAreNotAListOfConnections) {
  struct Case {
    const char* name;
    CannedAnswer reply;
    Answer expected;
  };
  // The HTTP status plays no part, only whether the body is exactly one JSON value. The second
  // brace in {"a":1}{"b":2} is character 8, hence the column. Blanks around and between values are
  // dropped, but numbers keep their text: 100000000000000000000 does not fit in 64 bits and 1e400
  // is beyond a double.
  const Case cases[] = {
      {"an error status with a JSON body is passed on",
       {test::http_answer(401, {}, R"({"message":"Unauthorized"})")},
       {true, R"({"message":"Unauthorized"})"}},
      {"an error status without JSON",
       {test::http_answer(502, {}, "Bad Gateway")},
       {false, secret_answer("Failed to parse Mihomo API response: syntax error while parsing "
                             "value - invalid literal; last read: 'B' at line 1 column 1")}},
      {"an empty body",
       {test::http_answer(200, {}, "")},
       {false, secret_answer("Failed to parse Mihomo API response: syntax error while parsing "
                             "value - unexpected end of input; expected '[', '{', or a literal "
                             "at line 1 column 0")}},
      {"a JSON value followed by more",
       {test::http_answer(200, {}, R"({"a":1}{"b":2})")},
       {false, secret_answer("Failed to parse Mihomo API response: syntax error while parsing "
                             "value - unexpected '{'; expected end of input at line 1 column 8")}},
      {"a scalar is a JSON value too", {test::http_answer(200, {}, " 7 ")}, {true, "7"}},
      {"numbers are passed on as written",
       {test::http_answer(200, {}, R"({"z": 1, "up": 100000000000000000000, "x": [1e400, 0.5]})")},
       {true, R"({"z":1,"up":100000000000000000000,"x":[1e400,0.5]})"}},
  };
  hold_core("proxy");
  write_config("proxy", config_with(std::string("secret: \"") + kSecret + "\""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Core and configuration stay the same for the whole table; only the server's reply changes.
    reply = c.reply;
    EXPECT_EQ(h.call("get_network_connections"), c.expected);
  }
}

TEST_F(ConnectionsCommand, AControllerThatCannotBeReachedIsASendFailure) {
  hold_core("proxy");
  write_config("proxy", config_with(std::string("secret: \"") + kSecret + "\""));
  const std::string prefix = "Failed to send query to Mihomo API: ";

  {
    SCOPED_TRACE("nothing listens");
    std::uint16_t closed_port = 0;
    {
      // Borrows a free port and gives it back at the end of the block, so that nothing is
      // listening on it when the command connects.
      LoopbackHttpServer gone([](const RecordedRequest&) { return CannedAnswer{}; });
      closed_port = gone.port();
    }
    h.app.core_controller_port = closed_port;
    const Answer answer = h.call("get_network_connections");
    EXPECT_FALSE(answer.ok);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest of the text is left open. The quote comes first because the answer is a JSON
    // string.
    EXPECT_EQ(answer.json.rfind("\"" + prefix + "connection failed: ", 0), 0u) << answer.json;
    EXPECT_EQ(answer.json.find(kSecret), std::string::npos);
  }
  {
    SCOPED_TRACE("no answer within the deadline");
    // The block above pointed the app at the closed port.
    h.app.core_controller_port = controller.port();
    // The server takes the request but stays silent, so only the client's own deadline can end the
    // call.
    reply = {"", true};
    const auto started = std::chrono::steady_clock::now();
    const Answer answer = h.call("get_network_connections");
    // The deadline is 3 s; a client without one would wait for its own default.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json.rfind("\"" + prefix + "timed out: ", 0), 0u) << answer.json;
    EXPECT_EQ(answer.json.find(kSecret), std::string::npos);
  }
}

TEST_F(ConnectionsCommand, WithoutARunningCoreNothingIsAsked) {
  EXPECT_EQ(h.call("get_network_connections"),
            (Answer{false, secret_answer("Core is not running")}));

  // A core that has exited is reaped on the way, like every status query does.
  hold_core("proxy", 0);
  // The file holds a usable secret, so the ended core is the only reason for the refusal.
  write_config("proxy", config_with(std::string("secret: ") + kSecret));
  EXPECT_EQ(h.call("get_network_connections"),
            (Answer{false, secret_answer("Core is not running")}));
  EXPECT_FALSE(h.state.running);

  // A core is held this time, but "none" is not a mode that has a configuration to read a secret
  // from.
  hold_core("none");
  EXPECT_EQ(h.call("get_network_connections"),
            (Answer{false, secret_answer("Core is not running in an active mode")}));
  // Covers all three calls above.
  EXPECT_TRUE(controller.requests().empty());
}

TEST_F(ConnectionsCommand, NoUsableSecretMeansNoRequest) {
  const std::string missing = "Failed to retrieve Mihomo API secret key from configuration";
  struct Case {
    const char* name;
    std::optional<std::string> proxy_file;  // nullopt: no file
    bool app_data_resolves;
    std::string expected;
  };
  // Empty values are skipped whether quoted or bare, the key is matched in lower case and in full,
  // and one bad byte anywhere makes the whole file unusable. The last case differs: its secret is
  // found, but cannot be put in a header.
  const Case cases[] = {
      {"the file is gone", std::nullopt, true, missing},
      {"the application data folder does not resolve", config_with("secret: abc"), false, missing},
      {"only empty secrets", "secret: \"\"\n  secret: ''\nsecret:\n", true, missing},
      {"the key spelt otherwise", "Secret: abc\n# secret: abc\nsecrets: abc\n", true, missing},
      {"not UTF-8", config_with("secret: abc") + "name: \xff\n", true, missing},
      // Would end the header line and start another.
      {"a carriage return inside the value", "secret: ab\rc\n", true,
       "Failed to send query to Mihomo API: invalid Authorization header value"},
  };
  // One case replaces the folder lookup, so the working one is kept to be put back.
  const auto app_data = h.app.roaming_app_data_dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the next line, which needs the folder to clear it for this case.
    h.app.roaming_app_data_dir = app_data;
    std::filesystem::remove_all(*core_dir(h.app));
    if (c.proxy_file) write_config("proxy", *c.proxy_file);
    // Another mode's secret is within reach in every case, so falling back to it would show up as
    // a request.
    write_config("tun", config_with("secret: tun-only"));
    // Only after the files are written, since write_config needs the folder as well.
    if (!c.app_data_resolves) {
      h.app.roaming_app_data_dir = []() -> Result<std::filesystem::path, std::string> {
        return fail(std::string("no folder"));
      };
    }
    hold_core("proxy");
    EXPECT_EQ(h.call("get_network_connections"), (Answer{false, secret_answer(c.expected)}));
  }
  EXPECT_TRUE(controller.requests().empty());
}

TEST(ReadControllerSecret, TakesTheFirstNonEmptyValue) {
  struct Case {
    const char* text;
    std::optional<std::string> secret;
  };
  // Blanks around the line and the value are dropped, and no blank is needed after the colon.
  // Three double quotes strip down to nothing, which counts as empty. "x-secret:" does not match
  // because the key has to start the line.
  const Case cases[] = {
      {"secret: \"\"\nsecret: \"second\"\n", "second"},
      {"secret: 'single'", "single"},
      {"secret:bare", "bare"},
      {"\t  secret:   \"padded\"  \r\nsecret: later", "padded"},
      // Double quotes go first, then single ones: a single-quoted double-quoted
      // value keeps its inner quotes.
      {"secret: \"'both'\"", "both"},
      {"secret: '\"inner\"'", "\"inner\""},
      {"secret: \"\"\"", std::nullopt},
      {"Secret: upper\nx-secret: prefixed", std::nullopt},
      {"mode: rule\nsecret: \"last line without a break\"", "last line without a break"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_controller_secret(c.text), c.secret);
  }
}

}  // namespace
}  // namespace sorvanelle
