/*
 * Checks the two commands that find out this machine's external address, through the core's local
 * proxy or by the system's route. Loopback servers play the address service and the proxy with
 * prepared replies, and the application is pointed at them through its settings for host and port.
 * Each command's answer is compared as exact JSON, and the requests the servers recorded show
 * which way was taken and how often it was tried. The later tests cover the PowerShell diagnostics
 * that are added when a check fails while a TUN core runs: the script, the reading of its result
 * and the environment it starts with. The last one checks the default addresses.
 */
#include "commands/external_ip_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include "base/path_text.h"
#include "platform/tool_runner.h"
#include "runtime/external_ip.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"
#include "support/held_core.h"
#include "support/loopback_http_server.h"

namespace sorvanelle {
namespace {

using asio::ip::tcp;
using test::Answer;
using test::CannedAnswer;
using test::CommandHarness;
using test::LoopbackHttpServer;
using test::RecordedRequest;

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
std::uint16_t closed_port() {
  asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor closes when the function returns, so a
  // later connection finds no listener; nothing reserves the port after that.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

// Answers the listed replies in turn, repeating the last one.
class Replies {
 public:
  // Needs at least one reply, because next() falls back to the index size() - 1.
  explicit Replies(std::vector<std::string> replies) : replies_(std::move(replies)) {}
  CannedAnswer next() {
    std::lock_guard<std::mutex> guard(mutex_);
    // With two replies, successive calls use the indexes 0, 1, 1, 1 and so on. The count goes on
    // past the end while the index stays at the last reply.
    const std::size_t at = served_ < replies_.size() ? served_ : replies_.size() - 1;
    ++served_;
    return CannedAnswer{replies_[at]};
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> replies_;
  std::size_t served_ = 0;
};

std::string ok_body(const std::string& body) {
  return test::http_answer(200, {}, body);
}

std::string check_json(const std::string& mode, const std::string& route,
                       const std::string& endpoint, const std::string& proxy_endpoint,
                       std::optional<std::string> ip, std::optional<std::string> error) {
  // The ordered kind keeps the keys in the order they are added here. The answers are compared as
  // text, so these lines must stay in the order the command writes them.
  nlohmann::ordered_json check;
  check["mode"] = mode;
  check["route"] = route;
  check["endpoint"] = endpoint;
  check["proxyEndpoint"] = proxy_endpoint;
  // Follows from the address, so a test cannot expect success without an address. A missing
  // address or error is written as null, not left out.
  check["success"] = ip.has_value();
  check["ip"] = ip ? nlohmann::ordered_json(*ip) : nlohmann::ordered_json(nullptr);
  check["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
  return check.dump();
}

const std::string kPowerShellName = "WindowsPowerShell/v1.0/powershell";

// Starts every test with both ways closed. A test then opens the one it needs with serve_directly
// or serve_through_proxy, so a request that goes the wrong way fails instead of reaching a real
// service.
class ExternalIpCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither the outside service nor the fixed proxy port is ever reached.
    h.app.external_ip_service = {false, "127.0.0.1", closed_port()};
    h.app.local_proxy_port = closed_port();
  }

  // Without an exit code the held core counts as running; with one it is a core that has already
  // ended but has not been noticed yet.
  void hold_core(const std::string& mode, std::optional<std::uint32_t> exit_code = std::nullopt) {
    test::hold_core(h.state, mode, exit_code);
  }

  // The echo service on loopback, asked directly; it answers `answers` in
  // turn, repeating the last.
  void serve_directly(std::vector<std::string> answers) {
    // The old server goes first, because its handler keeps a bare pointer to the replies that the
    // next line destroys. Tests that loop over cases call this once per row.
    echo.reset();
    replies = std::make_unique<Replies>(std::move(answers));
    echo = std::make_unique<LoopbackHttpServer>(
        [r = replies.get()](const RecordedRequest&) { return r->next(); });
    h.app.external_ip_service = {false, "127.0.0.1", echo->port()};
  }

  // A loopback server that plays the core's HTTP proxy. The service is named
  // "localhost" on a port where nothing listens: the proxy answers for it, and
  // Wine's WinHTTP skips a proxy on the same host as the target.
  void serve_through_proxy(std::vector<std::string> answers) {
    replies = std::make_unique<Replies>(std::move(answers));
    proxy = std::make_unique<LoopbackHttpServer>(
        [r = replies.get()](const RecordedRequest&) { return r->next(); });
    // The command finds its proxy by this port alone, so this line is what sends the request to
    // the loopback server.
    h.app.local_proxy_port = proxy->port();
    h.app.external_ip_service = {false, "localhost", closed_port()};
  }

  std::string direct_url() const { return "http://127.0.0.1:" + std::to_string(echo->port()); }
  std::string proxied_url() const {
    // The port comes from the application's settings because no server owns it. It was drawn when
    // the proxy was set up, so this must be called after that.
    return "http://localhost:" + std::to_string(h.app.external_ip_service.port);
  }
  std::string proxy_endpoint() const { return "127.0.0.1:" + std::to_string(proxy->port()); }

  CommandHarness h;
  // Members are destroyed from the last to the first, so both servers are gone before these
  // replies are.
  std::unique_ptr<Replies> replies;  // outlives the servers that use it
  std::unique_ptr<LoopbackHttpServer> echo;
  std::unique_ptr<LoopbackHttpServer> proxy;
};

TEST_F(ExternalIpCommands, ViaProxyAsksTheLocalProxyForTheWholeUrl) {
  serve_through_proxy({ok_body(" 203.0.113.7\r\n")});
  // A core that has exited stays held: this check reads no runtime status.
  hold_core("tun", 1);

  const Answer answer = h.call("check_external_ip_via_proxy");
  EXPECT_EQ(answer, (Answer{true, check_json("proxy", "windows-system-proxy", proxied_url(),
                                             proxy_endpoint(), "203.0.113.7", std::nullopt)}));

  const auto requests = proxy->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // A client that talks to a proxy sends the full URL in its request line, while a direct request
  // would have just "/". This is the proof that the proxy was used as one.
  EXPECT_EQ(requests[0].target, proxied_url() + "/");
  // Reading the runtime status would have dropped the exited core, so its still being held shows
  // that the command did not look.
  EXPECT_TRUE(h.state.running);
}

TEST_F(ExternalIpCommands, ViaProxyWithNothingListeningFailsAfterThreePausedTries) {
  const auto started = std::chrono::steady_clock::now();
  const Answer answer = h.call("check_external_ip_via_proxy");
  const auto elapsed = std::chrono::steady_clock::now() - started;

  ASSERT_TRUE(answer.ok) << answer.json;
  // Parsed instead of compared as a whole, because the end of the error text is left open.
  const auto check = nlohmann::json::parse(answer.json);
  EXPECT_EQ(check["mode"], "proxy");
  EXPECT_EQ(check["route"], "windows-system-proxy");
  EXPECT_EQ(check["success"], false);
  EXPECT_TRUE(check["ip"].is_null());
  EXPECT_TRUE(check["error"].get<std::string>().starts_with("connection failed")) << check["error"];
  // Two 700 ms pauses between the three tries.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
}

TEST_F(ExternalIpCommands, RouteWithAProxyCoreAnswersWhatTheProxyCheckAnswers) {
  serve_through_proxy({ok_body("198.51.100.20")});
  hold_core("proxy");

  const Answer route = h.call("check_external_route");
  EXPECT_EQ(route, (Answer{true, check_json("proxy", "windows-system-proxy", proxied_url(),
                                            proxy_endpoint(), "198.51.100.20", std::nullopt)}));
  // A second full check and not a stored result: the proxy has seen two requests afterwards.
  EXPECT_EQ(route, h.call("check_external_ip_via_proxy"));
  ASSERT_EQ(proxy->requests().size(), 2u);
  EXPECT_EQ(proxy->requests()[0].target, proxied_url() + "/");
  EXPECT_TRUE(h.tools.calls().empty());
}

TEST_F(ExternalIpCommands, RouteAsksDirectlyUnlessAProxyCoreRuns) {
  struct Case {
    const char* name;
    const char* held_mode;  // nullptr: no core held
    std::optional<std::uint32_t> exit_code;
    const char* mode;
    const char* route;
  };
  // The mode and the route are chosen separately. An exited proxy core is still named as the mode,
  // but since it no longer runs, the request goes out directly.
  const Case cases[] = {
      {"no core", nullptr, std::nullopt, "none", "direct-system-route"},
      {"a TUN core", "tun", std::nullopt, "tun", "tun-system-route"},
      // The status reaps the exited core and still names its mode.
      {"a PROXY core that has exited", "proxy", 3u, "proxy", "direct-system-route"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row, so the single request counted below belongs to this row.
    serve_directly({ok_body("192.0.2.55\n")});
    if (c.held_mode != nullptr) hold_core(c.held_mode, c.exit_code);

    EXPECT_EQ(h.call("check_external_route"),
              (Answer{true, check_json(c.mode, c.route, direct_url(), "system-route", "192.0.2.55",
                                       std::nullopt)}));
    const auto requests = echo->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/");
    // Still held only if the row had a core and gave it no exit code. For the exited one, the
    // check has cleared it.
    EXPECT_EQ(h.state.running.has_value(), c.held_mode != nullptr && !c.exit_code);
    EXPECT_TRUE(h.tools.calls().empty()) << "diagnostics run only for a failed TUN check";
    // Clears the TUN core that the second row leaves running, so the next row starts from nothing.
    h.state.running.reset();
  }
}

TEST_F(ExternalIpCommands, AnswersAndFailuresOfTheEchoService) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // the last one repeats
    std::optional<std::string> ip;
    std::optional<std::string> error;
    // Counts the tries. A usable answer ends them, so a good first reply gives 1, a 503 followed
    // by an address gives 2, and three failures give 3.
    std::size_t requests;
  };
  // What fails a try is a status of 400 or above, or a body that is blank once trimmed. A 302 with
  // a body is therefore taken as it stands, in one request. When the tries fail for different
  // reasons, here an empty body, 503 and 404, the error names the 404.
  const Case cases[] = {
      {"surrounding white space and a line feed",
       {ok_body("\t 203.0.113.9 \n")},
       "203.0.113.9",
       std::nullopt,
       1},
      {"the answer is not checked as an address",
       {ok_body("not-an-ip")},
       "not-an-ip",
       std::nullopt,
       1},
      {"invalid UTF-8 is replaced",
       {ok_body("10.0.0.1\xff")},
       "10.0.0.1\xef\xbf\xbd",
       std::nullopt,
       1},
      {"a status below 400 is an answer",
       {test::http_answer(302, {}, "192.0.2.1")},
       "192.0.2.1",
       std::nullopt,
       1},
      {"503 first, an address second",
       {test::http_answer(503, {}, "busy"), ok_body("198.51.100.4")},
       "198.51.100.4",
       std::nullopt,
       2},
      {"white space only on every try",
       {ok_body(" \r\n\t ")},
       std::nullopt,
       std::string(kEmptyBodyError),
       3},
      {"only the last failure is reported",
       {ok_body(""), test::http_answer(503, {}, ""), test::http_answer(404, {}, "")},
       std::nullopt,
       "HTTP status client error (404)",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_directly(c.replies);
    EXPECT_EQ(h.call("check_external_route"),
              (Answer{true, check_json("none", "direct-system-route", direct_url(), "system-route",
                                       c.ip, c.error)}));
    EXPECT_EQ(echo->requests().size(), c.requests);
  }
  // No core was held in these rows, so even the failed checks must not have started PowerShell.
  EXPECT_TRUE(h.tools.calls().empty());
}

TEST_F(ExternalIpCommands, AFailedTunCheckCarriesTheRouteDiagnostics) {
  // The single reply repeats, so all three tries fail with the same status and the check ends in
  // an error.
  serve_directly({test::http_answer(500, {}, "down")});
  hold_core("tun");
  // The output has blank lines around it and inside it. The outer ones are trimmed away and the
  // inner ones must stay, as they separate the tables.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return platform::ToolOutput{
            0,
            "\r\nroutes:\n\nifIndex InterfaceAlias\n------- --------------\n"
            "     42 SorvanelleVPN\n\naddresses:\n\n\r\n",
            ""};
      });

  // The error is built from three pieces: the last HTTP failure, a blank line with the diagnostics
  // heading, and the trimmed tool output.
  EXPECT_EQ(h.call("check_external_route"),
            (Answer{true, check_json("tun", "tun-system-route", direct_url(), "system-route",
                                     std::nullopt,
                                     "HTTP status server error (500)\n\nTUN diagnostics:\n"
                                     "routes:\n\nifIndex InterfaceAlias\n------- --------------\n"
                                     "     42 SorvanelleVPN\n\naddresses:")}));
  EXPECT_EQ(echo->requests().size(), 3u);

  const auto calls = h.tools.calls();
  // One run for three failed tries: the diagnostics are collected after the last try and not for
  // each.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, kPowerShellName);
  ASSERT_EQ(calls[0].args.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls[0].args.begin(), calls[0].args.begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                      "-Command"}));
  // The script travels as one argument after -Command, line feeds included, so it has to match
  // without any change.
  EXPECT_EQ(calls[0].args[5], tun_diagnostics_script());
}

TEST(TunDiagnosticsScript, SelectsTheTunnelsRoutesAndAddresses) {
  const std::string_view script = tun_diagnostics_script();
  // The length covers the parts the checks below do not spell out, indentation included. An edit
  // to the script has to update this number too.
  EXPECT_EQ(script.size(), 724u);
  EXPECT_TRUE(script.starts_with(
      "\n                $routes = Get-NetRoute -AddressFamily IPv4 -ErrorAction "
      "SilentlyContinue |\n                    Where-Object { $_.InterfaceAlias -eq "
      "'SorvanelleVPN' -or $_.DestinationPrefix -in @('0.0.0.0/0','0.0.0.0/1','128.0.0.0/1') } "
      "|\n"));
  EXPECT_NE(script.find("\n                $ips = Get-NetIPAddress -AddressFamily IPv4 "
                        "-InterfaceAlias 'SorvanelleVPN' -ErrorAction SilentlyContinue |\n"),
            std::string_view::npos);
  EXPECT_TRUE(
      script.ends_with("\n                \"routes:`n$routes`naddresses:`n$ips\"\n            "));
}

TEST(TunDiagnostics, OutcomesOfThePowerShellRun) {
  struct Case {
    const char* name;
    // Either an output with its exit code or a failure to start, handed to the code under test
    // just as the row states it.
    Result<platform::ToolOutput, std::string> reply;
    std::string expected;
  };
  const std::string failed(kTunDiagnosticsFailure);
  // Exit code 0 yields the trimmed standard output and ignores standard error. Any other code puts
  // the failure text first, then the trimmed standard error, or the standard output if standard
  // error is blank, or nothing if both are. A program that could not start adds its own message.
  const Case cases[] = {
      {"success: the trimmed output, unparsed",
       platform::ToolOutput{0, "\r\n  routes:\n x \n\n", "warning on stderr"}, "routes:\n x"},
      {"invalid UTF-8 in the output is replaced", platform::ToolOutput{0, "a\xc3", ""},
       "a\xef\xbf\xbd"},
      {"non-zero exit: the trimmed standard error",
       platform::ToolOutput{1, "ignored", "\n Get-NetRoute : Access denied \r\n"},
       failed + "Get-NetRoute : Access denied"},
      {"non-zero exit with blank standard error: the standard output",
       platform::ToolOutput{2, "  only stdout\n", " \r\n "}, failed + "only stdout"},
      {"non-zero exit with no output at all", platform::ToolOutput{1, "", ""}, failed},
      {"it cannot be started", fail(std::string("The system cannot find the file specified.")),
       failed + "The system cannot find the file specified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    h.tools.reply_with([&c](const test::RecordedToolCall&) { return c.reply; });
    EXPECT_EQ(collect_tun_diagnostics(h.app), c.expected);
    // A failed run is not tried again.
    ASSERT_EQ(h.tools.calls().size(), 1u);
    EXPECT_EQ(h.tools.calls()[0].name, kPowerShellName);
  }
}

// Sets a variable of this process's environment for one scope, and puts the
// old value back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copies the old value before set() changes the variable, because the pointer from getenv may
    // not outlast that change. If the variable was not set, old_ stays empty and the destructor
    // removes it again.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  // A copy would put the old value back a second time, possibly after the scope it belongs to.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name_, value ? value->c_str() : "");  // empty removes it
#else
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
#endif
  }
  // Kept as a bare pointer and used again in the destructor, so the name must outlive the object,
  // as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// PowerShell autoloads Get-NetRoute from the first module folder that has
// it; the user's writable Documents folder must never be among them.
TEST(TunDiagnostics, PowerShellSeesOnlyTheSystemsModuleFolder) {
  const std::string system_modules =
      path_text(platform::system_tool_dir() / "WindowsPowerShell" / "v1.0" / "Modules");
  {
    SCOPED_TRACE("the run asks for it, without a profile and with a bound");
    CommandHarness h;
    (void)collect_tun_diagnostics(h.app);
    const auto calls = h.tools.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(calls[0].args.empty());
    EXPECT_EQ(calls[0].args[0], "-NoProfile");
    // The whole list is compared, so the module path must be the one variable that the run sets.
    EXPECT_EQ(calls[0].options.environment,
              (std::vector<std::pair<std::string, std::string>>{{"PSModulePath", system_modules}}));
    // A bound on the run, so that a PowerShell that hangs cannot hold up the check without end.
    EXPECT_EQ(calls[0].options.limit, std::chrono::seconds(30));
  }
  // What a real program started that way finds in its environment, whatever
  // this process had.
  const struct {
    const char* name;
    std::optional<std::string> ours;
  } rows[] = {
      {"no module path of our own", std::nullopt},
      {"the user's Documents folder first",
       "C:\\Users\\someone\\Documents\\WindowsPowerShell\\Modules;" + system_modules},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Set before the program starts, since a child process would otherwise inherit this value. It
    // lasts until the end of the row.
    const ScopedVariable variable("PSModulePath", row.ours);
    test::FakeTools tools;
    auto ran = tools.runner()->run("powershell", {"-NoProfile"}, tun_diagnostics_run());
    ASSERT_TRUE(ran) << ran.error();
    // One run, which saw the system folder and nothing else. In the second row that means our
    // value was replaced, not joined with the Documents folder in front.
    EXPECT_EQ(tools.module_paths_of("powershell"),
              (std::vector<std::optional<std::string>>{system_modules}));
  }
}

TEST(ExternalIpService, TheDefaultsAreTheHttpsServiceAndTheCoresProxyPort) {
  // A bare App without the harness, because the fixture points both of these settings at loopback
  // ports.
  const App app;
  EXPECT_EQ(service_url(app.external_ip_service), "https://api.ipify.org");
  EXPECT_EQ(app.local_proxy_port, 20809);
  // The port appears when it is not the scheme's usual one: 8443 stays in an https address, while
  // 80 is dropped from the http one below.
  EXPECT_EQ(service_url({true, "echo.test", 8443}), "https://echo.test:8443");
  EXPECT_EQ(service_url({false, "127.0.0.1", 80}), "http://127.0.0.1");
}

}  // namespace
}  // namespace sorvanelle
