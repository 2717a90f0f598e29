#include "commands/latency_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include "base/path_text.h"
#include "core/core_paths.h"
#include "runtime/host_latency.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using asio::ip::tcp;
using nlohmann::json;
using test::Answer;
using test::CommandHarness;

// A loopback listener whose connections complete in its backlog; nothing
// ever accepts them, and the checks close them at once.
class Listener {
 public:
  Listener() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
};

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
std::uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

std::string trojan_link(const std::string& host, std::uint16_t port) {
  return "trojan://pw@" + host + ":" + std::to_string(port) + "?sni=a.test#Name";
}

std::string host_json(const std::string& id, const std::string& raw) {
  return json::array({id, raw}).dump();
}

std::string batch_payload(const std::vector<std::string>& hosts) {
  std::string list;
  for (const auto& host : hosts) list += (list.empty() ? "" : ",") + host;
  return R"({"request":{"mode":"proxy","hosts":[)" + list + "]}}";
}

json parsed(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  return json::parse(answer.json);
}

void expect_measured(const json& result, const std::string& id) {
  SCOPED_TRACE(id);
  EXPECT_EQ(result["hostId"], id);
  ASSERT_TRUE(result["bestLatencyMs"].is_number_unsigned()) << result.dump();
  EXPECT_EQ(result["checkedCount"], 1);
  EXPECT_TRUE(result["error"].is_null());
}

void expect_refused(const json& result, const std::string& id, std::uint16_t port) {
  SCOPED_TRACE(id);
  EXPECT_EQ(result["hostId"], id);
  EXPECT_TRUE(result["bestLatencyMs"].is_null());
  EXPECT_EQ(result["checkedCount"], 1);
  ASSERT_TRUE(result["error"].is_string()) << result.dump();
  const std::string prefix = "127.0.0.1:" + std::to_string(port) + ": ";
  const std::string error = result["error"];
  EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
  EXPECT_GT(error.size(), prefix.size()) << "the system's text follows the address";
}

void expect_unmeasured(const json& result, const std::string& id, const std::string& error) {
  SCOPED_TRACE(id);
  EXPECT_EQ(
      result,
      json({{"hostId", id}, {"bestLatencyMs", nullptr}, {"checkedCount", 0}, {"error", error}}));
}

TEST(ProxyServerAndPort, ReadsTheLastServerAndPortLines) {
  struct Case {
    const char* name;
    const char* yaml;
    const char* server;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"entry lines", "  - name: \"selected\"\n    server: \"a.test\"\n    port: 443\n", "a.test",
       443},
      {"file head first, entry wins",
       "port: 20809\nsocks-port: 20810\nmixed-port: 20811\nproxies:\n  - name: x\n    server: "
       "\"b.test\"\n"
       "    port: 8443\n",
       "b.test", 8443},
      {"quotes stripped, double then single", "server: \"'c.test'\"\nport: +80\n", "c.test", 80},
      {"single quotes alone", "server: 'd.test'\r\nport: 1\r\n", "d.test", 1},
      {"look-alike keys do not count",
       "ports: 9\nnameserver: x.test\nsocks-port: 7\nServer: e.test\nserver: f.test\n", "f.test",
       0},
      {"port too large", "server: g.test\nport: 65536\n", "g.test", 0},
      {"port not a number", "server: g.test\nport: 44x\n", "g.test", 0},
      {"port sign alone", "server: g.test\nport: +\n", "g.test", 0},
      {"a later bad port replaces a good one", "server: g.test\nport: 443\nport: -1\n", "g.test",
       0},
      {"a list item is not a server line", "server: a.test\n  - server: b.test\n", "a.test", 0},
      {"empty server", "server: \"\"\nport: 443", "", 443},
      {"nothing", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerAndPort found = proxy_server_and_port(c.yaml);
    EXPECT_EQ(found.server, c.server);
    EXPECT_EQ(found.port, c.port);
  }
}

TEST(CheckHostsLatency, AnswersEveryHostInTheOrderGiven) {
  Listener reachable;
  const std::uint16_t refused = closed_port();
  CommandHarness h;
  const std::string payload = batch_payload({
      host_json("refused", trojan_link("127.0.0.1", refused)),
      host_json("reachable", trojan_link("127.0.0.1", reachable.port())),
      host_json("ss", "ss://YWVzOnB3@a.test:443"),
      host_json("port zero", trojan_link("127.0.0.1", 0)),
      host_json("no server", trojan_link("", 443)),
      host_json("bad link", "vless://id@a.test:443"),
      R"({"hostId":"reachable","rawConfig":"  )" + trojan_link("127.0.0.1", reachable.port()) +
          R"( ","extra":true})",
  });

  // Two calls at once: each gets its own answer.
  test::AnswerBox first_box;
  test::AnswerBox second_box;
  auto first = h.make_call("check_hosts_latency", payload, first_box);
  auto second = h.make_call("check_hosts_latency", payload, second_box);
  ASSERT_TRUE(invoke_dispatch(h.context, first));
  ASSERT_TRUE(invoke_dispatch(h.context, second));

  for (auto* box : {&first_box, &second_box}) {
    const json results = parsed(box->wait());
    ASSERT_EQ(results.size(), 7u) << results.dump();
    expect_refused(results[0], "refused", refused);
    expect_measured(results[1], "reachable");
    expect_unmeasured(results[2], "ss", "unsupported protocol or format");
    expect_unmeasured(results[3], "port zero", "failed to parse server address and port");
    expect_unmeasured(results[4], "no server", "failed to parse server address and port");
    expect_unmeasured(results[5], "bad link", "invalid VLESS URI: missing query");
    expect_measured(results[6], "reachable");
    EXPECT_EQ(box->count(), 1);
  }
}

TEST(CheckHostsLatency, AnEmptyListAnswersAnEmptyList) {
  CommandHarness h;
  EXPECT_EQ(h.call("check_hosts_latency", R"({"request":{"mode":"tun","hosts":[]}})"),
            (Answer{true, "[]"}));
  EXPECT_EQ(h.call("check_hosts_latency", R"({"request":["",[]]})"), (Answer{true, "[]"}));
}

TEST(LatencyCommands, ArgumentsAreReadByTheRecordsRules) {
  struct Case {
    const char* name;
    const char* command;
    const char* payload;
    const char* starts_with;
  };
  const Case cases[] = {
      {"no request", "check_hosts_latency", R"({})",
       "invalid args `request` for command `check_hosts_latency`: command check_hosts_latency "
       "missing required key request"},
      {"batch without mode", "check_hosts_latency", R"({"request":{"hosts":[]}})",
       "invalid args `request` for command `check_hosts_latency`: missing field `mode`"},
      {"host without rawConfig", "check_hosts_latency",
       R"({"request":{"mode":"tun","hosts":[{"hostId":"a"}]}})",
       "invalid args `request` for command `check_hosts_latency`: missing field `rawConfig`"},
      {"host as a number", "check_hosts_latency", R"({"request":{"mode":"tun","hosts":[5]}})",
       "invalid args `request` for command `check_hosts_latency`: invalid type: integer `5`, "
       "expected struct BatchHostLatencyInput"},
      {"batch as text", "check_hosts_latency", R"({"request":"x"})",
       "invalid args `request` for command `check_hosts_latency`: invalid type: string \"x\", "
       "expected struct BatchHostLatencyRequest"},
      {"prepared without mode", "check_prepared_host_latency", R"({"request":{}})",
       "invalid args `request` for command `check_prepared_host_latency`: missing field `mode`"},
      {"prepared as a long array", "check_prepared_host_latency", R"({"request":["tun","x"]})",
       "invalid args `request` for command `check_prepared_host_latency`: invalid length 2, "
       "expected struct CheckHostLatencyRequest with 1 element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    const Answer answer = h.call(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    const std::string text = json::parse(answer.json);
    EXPECT_EQ(text.rfind(c.starts_with, 0), 0u) << text;
  }
}

TEST(CheckPreparedHostLatency, MeasuresTheEntryOfThePreparedFile) {
  Listener reachable;
  CommandHarness h;
  const std::string prepare =
      R"({"request":{"mode":"proxy","hostId":"h1","hostName":"Host","rawConfig":")" +
      trojan_link("127.0.0.1", reachable.port()) + R"("}})";
  ASSERT_TRUE(h.call("prepare_core_config", prepare).ok);

  // The file's head says "port: 20809"; the entry's port is the one measured.
  const json result =
      parsed(h.call("check_prepared_host_latency", R"({"request":{"mode":"Proxy"}})"));
  ASSERT_EQ(result.size(), 4u) << result.dump();
  EXPECT_EQ(result["routeFinal"], "selected");
  EXPECT_EQ(result["checkedCount"], 1);
  ASSERT_EQ(result["members"].size(), 1u);
  const json& member = result["members"][0];
  EXPECT_EQ(member["tag"], "selected");
  EXPECT_EQ(member["server"], "127.0.0.1");
  EXPECT_EQ(member["port"], reachable.port());
  ASSERT_TRUE(member["latencyMs"].is_number_unsigned()) << result.dump();
  EXPECT_EQ(result["bestLatencyMs"], member["latencyMs"]);
  EXPECT_TRUE(member["error"].is_null());
  EXPECT_EQ(member.size(), 5u);
}

TEST(CheckPreparedHostLatency, AFailedMeasurementIsNotAnError) {
  const std::uint16_t refused = closed_port();
  CommandHarness h;
  const std::string prepare =
      R"({"request":["tun","h1","Host",")" + trojan_link("127.0.0.1", refused) + R"("]})";
  ASSERT_TRUE(h.call("prepare_core_config", prepare).ok);

  // Every mode other than "proxy" reads the TUN file.
  const json result = parsed(h.call("check_prepared_host_latency", R"({"request":["tunnel"]})"));
  EXPECT_TRUE(result["bestLatencyMs"].is_null());
  EXPECT_EQ(result["checkedCount"], 1);
  ASSERT_EQ(result["members"].size(), 1u);
  EXPECT_EQ(result["members"][0]["port"], refused);
  EXPECT_TRUE(result["members"][0]["latencyMs"].is_null());
  const std::string error = result["members"][0]["error"];
  EXPECT_EQ(error.rfind("127.0.0.1:" + std::to_string(refused) + ": ", 0), 0u) << error;
}

TEST(CheckPreparedHostLatency, AnUnusableFileIsTheRuntimesError) {
  CommandHarness h;
  const std::string tun_path = path_text(core_config_path(h.app, "tun"));
  ASSERT_TRUE(tun_path.ends_with("mihomo-tun.yaml"));
  const Answer missing = {false, test::string_answer("missing core config: " + tun_path)};
  EXPECT_EQ(h.call("check_prepared_host_latency", R"({"request":{"mode":""}})"), missing);

  // Only the proxy mode's file exists: every other mode still misses its own.
  std::filesystem::create_directories(h.app_data_dir() / "core");
  test::write_whole_file(h.app_data_dir() / "core" / "mihomo-proxy.yaml",
                         "port: 20809\nproxies:\n  - name: \"selected\"\n    port: 443\n");
  EXPECT_EQ(h.call("check_prepared_host_latency", R"({"request":{"mode":"proxies"}})"), missing);
  EXPECT_EQ(
      h.call("check_prepared_host_latency", R"({"request":{"mode":"PROXY"}})"),
      (Answer{false, test::string_answer("invalid config: failed to parse selected server")}));

  test::write_whole_file(h.app_data_dir() / "core" / "mihomo-tun.yaml",
                         "server: \"127.0.0.1\"\nport: 443\n\xff\n");
  EXPECT_EQ(h.call("check_prepared_host_latency", R"({"request":{"mode":"tun"}})"), missing);
}

// Host names go to an injected resolver; no test asks the system's.
TEST(HostsLatencyJob, NamesAreLookedUpAndOnlyTheFirstAddressIsTried) {
  Listener reachable;
  const std::uint16_t port = reachable.port();
  std::mutex lock;
  std::vector<std::string> asked;
  const NameResolver resolve =
      [&](const std::string& name) -> Result<std::vector<std::string>, std::string> {
    {
      std::lock_guard<std::mutex> hold(lock);
      asked.push_back(name);
    }
    if (name == "missing.test") return fail(std::string("no such host"));
    if (name == "empty.test") return std::vector<std::string>{};
    // The listener is on 127.0.0.1 only: the second address would answer,
    // but only the first is tried.
    if (name == "refusing.test") return std::vector<std::string>{"127.0.0.2", "127.0.0.1"};
    return std::vector<std::string>{"127.0.0.1", "127.0.0.2"};
  };
  BatchHostLatencyRequest request{"proxy",
                                  {{"a", trojan_link("missing.test", port)},
                                   {"b", trojan_link("empty.test", port)},
                                   {"c", trojan_link("found.test", port)},
                                   {"d", trojan_link("refusing.test", port)}}};
  auto results = hosts_latency_job(request, resolve);
  ASSERT_TRUE(results) << results.error();
  ASSERT_EQ(results->size(), 4u);

  const auto& r = *results;
  EXPECT_EQ(r[0].host_id, "a");
  EXPECT_EQ(r[0].checked_count, 1u);
  EXPECT_FALSE(r[0].best_latency_ms);
  EXPECT_EQ(r[0].error, "resolve: no such host");
  EXPECT_EQ(r[1].checked_count, 1u);
  EXPECT_EQ(r[1].error, "dns returned no addresses");
  EXPECT_TRUE(r[2].best_latency_ms);
  EXPECT_FALSE(r[2].error);
  EXPECT_EQ(r[3].checked_count, 1u);
  EXPECT_FALSE(r[3].best_latency_ms);
  ASSERT_TRUE(r[3].error);
  EXPECT_EQ(r[3].error->rfind("127.0.0.2:", 0), 0u) << *r[3].error;

  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"empty.test", "found.test", "missing.test",
                                             "refusing.test"}));
}

TEST(MeasureTcpLatency, LiteralAddressesAreNeverLookedUp) {
  Listener reachable;
  int lookups = 0;
  const NameResolver resolve =
      [&](const std::string&) -> Result<std::vector<std::string>, std::string> {
    ++lookups;
    return fail(std::string("looked up"));
  };
  const LatencyMeasurement v4 = measure_tcp_latency("127.0.0.1", reachable.port(), resolve);
  EXPECT_TRUE(v4.latency_ms);
  EXPECT_FALSE(v4.error);
  // A refused IPv6 attempt names the address in brackets; where the machine
  // has no IPv6 the system's text differs, the form does not.
  const LatencyMeasurement v6 = measure_tcp_latency("[::1]", closed_port(), resolve);
  ASSERT_TRUE(v6.error);
  EXPECT_FALSE(v6.latency_ms);
  EXPECT_EQ(v6.error->rfind("[::1]:", 0), 0u) << *v6.error;
  EXPECT_EQ(lookups, 0);

  // Forms the socket libraries would read as addresses are names here.
  for (const char* name : {"127.1", "127.000.0.1", "::1", "[::1", "1.2.3.4.5"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(measure_tcp_latency(name, 443, resolve).error, "resolve: looked up");
  }
  EXPECT_EQ(lookups, 5);
}

TEST(HostsLatencyJob, MeasuresAtMost32HostsAtOnce) {
  Listener reachable;
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t in_flight = 0;
    std::size_t peak = 0;
    bool open = false;
  } gate;
  // Every lookup waits until 32 are in flight at once: fewer workers would
  // never get there (the wait gives up after a while), more would pass 32.
  const NameResolver resolve =
      [&](const std::string&) -> Result<std::vector<std::string>, std::string> {
    std::unique_lock<std::mutex> hold(gate.lock);
    gate.peak = std::max(gate.peak, ++gate.in_flight);
    if (gate.in_flight == kMaxLatencyWorkers) gate.open = true;
    gate.changed.notify_all();
    gate.changed.wait_for(hold, std::chrono::seconds(30), [&] { return gate.open; });
    --gate.in_flight;
    return std::vector<std::string>{"127.0.0.1"};
  };
  BatchHostLatencyRequest request{"tun", {}};
  for (int i = 0; i < 33; ++i) {
    request.hosts.push_back(
        {"host-" + std::to_string(i % 20), trojan_link("x.test", reachable.port())});
  }
  auto results = hosts_latency_job(request, resolve);
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ(gate.peak, kMaxLatencyWorkers);
  ASSERT_EQ(results->size(), 33u);
  for (std::size_t i = 0; i < 33; ++i) {
    EXPECT_EQ((*results)[i].host_id, "host-" + std::to_string(i % 20));
    EXPECT_TRUE((*results)[i].best_latency_ms);
  }
}

TEST(HostsLatencyJob, AWorkerThatEndsAbnormallyFailsTheWholeJob) {
  Listener reachable;
  const NameResolver resolve =
      [](const std::string& name) -> Result<std::vector<std::string>, std::string> {
    if (name == "boom.test") throw std::runtime_error("resolver broke");
    return std::vector<std::string>{"127.0.0.1"};
  };
  BatchHostLatencyRequest request{"tun",
                                  {{"a", trojan_link("127.0.0.1", reachable.port())},
                                   {"b", trojan_link("boom.test", 443)},
                                   {"c", trojan_link("fine.test", reachable.port())}}};
  auto results = hosts_latency_job(request, resolve);
  ASSERT_FALSE(results);
  EXPECT_EQ(results.error(), "latency worker failed: resolver broke");
}

}  // namespace
}  // namespace sorvanelle
