// The health judgement over the registry, the runtime, the backup file, the
// process list and the listener, and the repair of a stale proxy.

#include "runtime/proxy_health.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "base/json_record.h"
#include "commands/proxy_health_commands.h"
#include "runtime/proxy_backup_file.h"
#include "support/command_harness.h"

namespace sorvanelle {

namespace {

namespace fs = std::filesystem;
using test::dword_value;
using test::text_value;

constexpr std::string_view kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kOurCore = "C:\\Program Files\\SorvanelleVPN\\bin\\mihomo.exe";
constexpr const char* kOtherCore = "D:\\Tools\\Clash\\mihomo.exe";

std::string shown(const ProxyHealthStatus& health) {
  return to_json(health).dump();
}

std::string shown(const SystemProxyBackup& values) {
  return to_json(values).dump();
}

// A listening port on 127.0.0.1 for the endpoint a status names.
class Listener {
 public:
  Listener() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::string endpoint() const { return "127.0.0.1:" + std::to_string(port()); }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
};

std::string closed_endpoint() {
  return "127.0.0.1:" + std::to_string(Listener().port());
}

CoreRuntimeStatus no_core() {
  CoreRuntimeStatus status;
  status.core = "none";
  status.mode = "none";
  return status;
}

CoreRuntimeStatus core_held(std::uint32_t pid, std::optional<std::string> endpoint) {
  CoreRuntimeStatus status;
  status.core = "mihomo";
  status.mode = endpoint ? "proxy" : "tun";
  status.running = true;
  status.pid = pid;
  status.system_proxy_enabled = endpoint.has_value();
  status.proxy_endpoint = std::move(endpoint);
  return status;
}

struct HealthBench {
  HealthBench() { h.registry.add_key(kKey); }

  void seed(const SystemProxyBackup& values) { test::seed_proxy_values(h.registry, kKey, values); }

  SystemProxyBackup registry() {
    SystemProxyBackup values;
    if (auto v = h.registry.get(kKey, "ProxyEnable")) values.proxy_enable = v->number;
    if (auto v = h.registry.get(kKey, "ProxyServer")) values.proxy_server = v->text;
    if (auto v = h.registry.get(kKey, "ProxyOverride")) values.proxy_override = v->text;
    if (auto v = h.registry.get(kKey, "AutoConfigURL")) values.auto_config_url = v->text;
    if (auto v = h.registry.get(kKey, "AutoDetect")) values.auto_detect = v->number;
    return values;
  }

  fs::path backup() const { return h.app_data_dir() / "system-proxy-backup.json"; }
  void write_backup(const SystemProxyBackup& values) {
    ASSERT_TRUE(write_proxy_backup(backup(), values));
  }

  test::CommandHarness h;
};

const SystemProxyBackup kStale{1, "127.0.0.1:20809", "<local>", std::nullopt, 0};
const SystemProxyBackup kCorporate{1, "corp.test:8080", "<local>", std::nullopt, 0};
const SystemProxyBackup kOwnButOff{0, "127.0.0.1:20809", "<local>", std::nullopt, 0};

ProxyHealthStatus expected(std::string state, std::string message) {
  ProxyHealthStatus health;
  health.state = std::move(state);
  health.message = std::move(message);
  return health;
}

// One row per outcome of the decision table, without repair. The listener
// flag is left out of the comparison where the endpoint is the fixed port
// 20809, which another test's core may hold at the same time.
TEST(ProxyHealth, ClassifiesTheRegistryAgainstTheRuntime) {
  Listener listener;
  const std::string open = listener.endpoint();
  const std::string closed = closed_endpoint();

  struct Row {
    const char* name;
    SystemProxyBackup registry;
    CoreRuntimeStatus status;
    bool backup = false;
    ProxyHealthStatus health;
    bool listener_known = true;
  };
  auto with = [](ProxyHealthStatus health, const std::function<void(ProxyHealthStatus&)>& edit) {
    edit(health);
    return health;
  };
  const Row rows[] = {
      {"nothing configured, no core",
       {},
       no_core(),
       false,
       expected("idle", "Windows system proxy is not enabled")},
      {"a PROXY core held and listening", kStale, core_held(4242, open), false,
       with(expected("ok", "system proxy is routed through managed Sorvanelle runtime"),
            [&](ProxyHealthStatus& s) {
              s.runtime_running = true;
              s.system_proxy_enabled = true;
              s.system_proxy_matches_sorvanelle = true;
              s.proxy_endpoint = open;
              s.listener_ready = true;
            })},
      {"a PROXY core held whose port is closed", kStale, core_held(4242, closed), true,
       with(expected("stale_proxy", "stale Sorvanelle system proxy detected; backup is available"),
            [&](ProxyHealthStatus& s) {
              s.runtime_running = true;
              s.system_proxy_enabled = true;
              s.system_proxy_matches_sorvanelle = true;
              s.proxy_endpoint = closed;
              s.stale_proxy_detected = true;
              s.managed_backup_available = true;
            })},
      {"a TUN core held: TUN never sets the system proxy",
       {},
       core_held(4242, std::nullopt),
       false,
       with(expected("proxy_not_enabled",
                     "Mihomo is running but Windows system proxy is not routed through Sorvanelle"),
            [](ProxyHealthStatus& s) { s.runtime_running = true; })},
      {"a crashed PROXY run with its backup", kStale, no_core(), true,
       with(expected("stale_proxy", "stale Sorvanelle system proxy detected; backup is available"),
            [](ProxyHealthStatus& s) {
              s.system_proxy_enabled = true;
              s.system_proxy_matches_sorvanelle = true;
              s.proxy_endpoint = "127.0.0.1:20809";
              s.stale_proxy_detected = true;
              s.managed_backup_available = true;
            }),
       false},
      {"a crashed PROXY run without a backup", kStale, no_core(), false,
       with(expected("stale_proxy_no_backup",
                     "stale Sorvanelle system proxy detected without a managed backup"),
            [](ProxyHealthStatus& s) {
              s.system_proxy_enabled = true;
              s.system_proxy_matches_sorvanelle = true;
              s.proxy_endpoint = "127.0.0.1:20809";
              s.stale_proxy_detected = true;
            }),
       false},
      {"a corporate proxy", kCorporate, no_core(), true,
       with(expected("external_proxy", "Windows system proxy is enabled by another configuration"),
            [](ProxyHealthStatus& s) {
              s.system_proxy_enabled = true;
              s.managed_backup_available = true;
            })},
      {"our endpoint with the proxy off", kOwnButOff, no_core(), false,
       with(expected("idle", "Windows system proxy is not enabled"),
            [](ProxyHealthStatus& s) { s.proxy_endpoint = "127.0.0.1:20809"; }),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HealthBench bench;
    bench.seed(row.registry);
    if (row.backup) bench.write_backup(kCorporate);

    ProxyHealthStatus health = proxy_health_for(bench.h.app, row.status, StaleProxyRepair::No);

    ProxyHealthStatus want = row.health;
    if (!row.listener_known) want.listener_ready = health.listener_ready;
    EXPECT_EQ(shown(health), shown(want));
    EXPECT_EQ(shown(bench.registry()), shown(row.registry)) << "diagnosis changed the registry";
    EXPECT_EQ(fs::exists(bench.backup()), row.backup);
  }
}

TEST(ProxyHealth, OrphansAreOurCoresOutsideTheRuntimeInListOrder) {
  const struct {
    const char* name;
    SystemProxyBackup registry;
    CoreRuntimeStatus status;
    std::string state;
    std::vector<std::uint32_t> orphans;
  } rows[] = {
      {"no core held", {}, no_core(), "orphan_core", {300, 200}},
      {"the held core is not an orphan",
       {},
       core_held(200, std::nullopt),
       "proxy_not_enabled",
       {300}},
      {"our endpoint with the proxy off", kOwnButOff, no_core(), "orphan_core", {300, 200}},
      {"a corporate proxy", kCorporate, no_core(), "orphan_core", {300, 200}},
      {"a stale proxy comes first", kStale, no_core(), "stale_proxy_no_backup", {300, 200}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HealthBench bench;
    bench.seed(row.registry);
    bench.h.processes.add(300, kOurCore);
    bench.h.processes.add(100, kOtherCore);
    bench.h.processes.add(200, "C:\\Users\\Ann\\AppData\\Roaming\\com.sorvanelle.vpn\\mihomo.exe");

    ProxyHealthStatus health = proxy_health_for(bench.h.app, row.status, StaleProxyRepair::No);

    EXPECT_EQ(health.state, row.state);
    EXPECT_EQ(health.orphan_core_pids, row.orphans);
  }
}

// The port is the text after the last ':'; the probe goes to 127.0.0.1
// whatever host the endpoint names.
TEST(ProxyHealth, ListenerIsProbedAtThePortTheEndpointNames) {
  Listener listener;
  const std::string port = std::to_string(listener.port());
  const struct {
    std::string endpoint;
    bool ready;
  } rows[] = {
      {"127.0.0.1:" + port, true},   {"127.0.0.1:+" + port, true},
      {"localhost:" + port, true},   {"[::1]:" + port, true},
      {"127.0.0.1:0" + port, true},  {"127.0.0.1:" + port + "x", false},
      {"127.0.0.1:-" + port, false}, {"127.0.0.1:++" + port, false},
      {"127.0.0.1:", false},         {"127.0.0.1:+", false},
      {"127.0.0.1:165536", false},   {"no port at all", false},
      {port + ":127.0.0.1", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.endpoint);
    HealthBench bench;
    bench.seed(kStale);

    ProxyHealthStatus health =
        proxy_health_for(bench.h.app, core_held(4242, row.endpoint), StaleProxyRepair::No);

    EXPECT_EQ(health.proxy_endpoint, row.endpoint);
    EXPECT_EQ(health.listener_ready, row.ready);
    EXPECT_EQ(health.state, row.ready ? "ok" : "stale_proxy_no_backup");
  }
}

TEST(ProxyHealth, AnUnreadableRegistryIsUnknownAndNothingElseIsMeasured) {
  HealthBench bench;
  bench.h.registry.set(kKey, "ProxyEnable", text_value("1"));
  bench.h.processes.add(300, kOurCore);
  bench.write_backup(kCorporate);

  ProxyHealthStatus health =
      proxy_health_for(bench.h.app, core_held(4242, closed_endpoint()), StaleProxyRepair::Yes);

  ProxyHealthStatus want = expected(
      "unknown",
      "failed to read Windows system proxy: failed to read Windows proxy settings: the registry "
      "value \"ProxyEnable\" is REG_SZ, not REG_DWORD");
  want.runtime_running = true;
  want.proxy_endpoint = health.proxy_endpoint;
  ASSERT_TRUE(want.proxy_endpoint);
  EXPECT_EQ(shown(health), shown(want));
  EXPECT_TRUE(fs::exists(bench.backup()));
}

TEST(RepairStaleProxy, PutsTheBackupBackDeletesItAndTheNextCheckSeesTheUsersState) {
  const struct {
    const char* name;
    SystemProxyBackup saved;
    std::string state_after;
  } rows[] = {
      {"the user had a corporate proxy", kCorporate, "external_proxy"},
      {"the user had no proxy values", {}, "idle"},
      {"the user had a script",
       {0, std::nullopt, std::nullopt, "http://wpad.test/x.pac", 1},
       "idle"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HealthBench bench;
    bench.seed(kStale);
    bench.write_backup(row.saved);

    ProxyHealthStatus health = proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::Yes);

    ProxyHealthStatus want =
        expected("repaired", "stale Sorvanelle system proxy was restored from backup");
    want.proxy_endpoint = "127.0.0.1:20809";
    want.repaired = true;
    EXPECT_EQ(shown(health), shown(want));
    EXPECT_EQ(shown(bench.registry()), shown(row.saved));
    EXPECT_FALSE(fs::exists(bench.backup()));
    EXPECT_EQ(bench.h.proxy_change_notices, 1);

    EXPECT_EQ(proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::No).state,
              row.state_after);
  }
}

TEST(RepairStaleProxy, EachFailingStepIsRestoreFailedWithItsText) {
  const struct {
    const char* name;
    std::function<void(HealthBench&)> arrange;
    std::string reason;
    SystemProxyBackup registry_after;
  } rows[] = {
      {"the backup is not JSON",
       [](HealthBench& b) { test::write_whole_file(b.backup(), "not json"); },
       "syntax error while parsing value - invalid literal; last read: 'no' at line 1 column 2",
       kStale},
      {"the backup is an array of four",
       [](HealthBench& b) { test::write_whole_file(b.backup(), "[0,null,null,null]"); },
       "invalid length 4, expected struct SystemProxyBackup with 5 elements at line 1 column 18",
       kStale},
      {"the registry refuses the write",
       [](HealthBench& b) {
         b.write_backup(kCorporate);
         b.h.registry.fail(test::RegistryOperation::Write, "ProxyServer",
                           test::access_denied_error());
       },
       "failed to write Windows proxy settings: Access is denied.", kStale},
      // The values are back, but the backup stays, so the next check still
      // offers the repair and does no harm.
      {"WinINet is not told",
       [](HealthBench& b) {
         b.write_backup(kCorporate);
         b.h.notify_error = "12018";
       },
       "failed to notify Windows about proxy settings change", kCorporate},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HealthBench bench;
    bench.seed(kStale);
    row.arrange(bench);

    ProxyHealthStatus health = proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::Yes);

    ProxyHealthStatus want =
        expected("restore_failed",
                 "stale Sorvanelle system proxy detected but restore failed: " + row.reason);
    want.system_proxy_enabled = true;
    want.system_proxy_matches_sorvanelle = true;
    want.proxy_endpoint = "127.0.0.1:20809";
    want.listener_ready = health.listener_ready;  // port 20809 may be another test's
    want.stale_proxy_detected = true;
    want.managed_backup_available = true;
    EXPECT_EQ(shown(health), shown(want));
    EXPECT_TRUE(fs::exists(bench.backup()));
    EXPECT_EQ(shown(bench.registry()), shown(row.registry_after));
  }
}

// The user's own settings, whatever a dead run left in the app data folder
// and whatever cores are about, are never a stale proxy: the repair answers
// exactly what the check answers and changes nothing. "Same server as saved"
// is the user turning their own proxy on over a backup a crash left behind.
TEST(RepairStaleProxy, LeavesTheUsersOwnProxyAlone) {
  const SystemProxyBackup saved{0, "corp.test:3128", std::nullopt, "http://wpad.test/p.pac", 1};
  const struct {
    const char* name;
    SystemProxyBackup registry;
  } users[] = {
      {"same server as saved, turned on",
       {1, "corp.test:3128", std::nullopt, "http://wpad.test/p.pac", 1}},
      {"same server, <local>, no detection", {1, "corp.test:3128", "<local>", std::nullopt, 0}},
      {"same server, no bypass list, detection on",
       {1, "corp.test:3128", std::nullopt, std::nullopt, 1}},
      {"another server with its own bypass list",
       {1, "other.test:8080", "*.corp.test;<local>", std::nullopt, 0}},
      {"per-protocol servers",
       {1, "http=corp.test:3128;https=corp.test:3129", "<local>", std::nullopt, std::nullopt}},
      {"a server switched off", {0, "corp.test:3128", "<local>", std::nullopt, 1}},
      {"a script only", {std::nullopt, std::nullopt, std::nullopt, "http://wpad.test/p.pac", 0}},
      {"nothing at all", {}},
  };
  for (const auto& user : users) {
    for (const bool backup : {false, true}) {
      for (const bool orphan : {false, true}) {
        SCOPED_TRACE(std::string(user.name) + (backup ? ", a backup left behind" : "") +
                     (orphan ? ", an orphan core" : ""));
        HealthBench bench;
        bench.seed(user.registry);
        if (backup) bench.write_backup(saved);
        if (orphan) bench.h.processes.add(300, kOurCore);
        const ProxyHealthStatus checked =
            proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::No);

        ProxyHealthStatus repaired =
            proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::Yes);

        EXPECT_EQ(shown(repaired), shown(checked));
        EXPECT_EQ(repaired.state, orphan                                        ? "orphan_core"
                                  : user.registry.proxy_enable.value_or(0) != 0 ? "external_proxy"
                                                                                : "idle");
        EXPECT_EQ(shown(bench.registry()), shown(user.registry));
        EXPECT_EQ(fs::exists(bench.backup()), backup);
        EXPECT_EQ(bench.h.proxy_change_notices, 0);
      }
    }
  }
}

// The switch writes "ProxyServer" first and "ProxyEnable" last, so a run that
// died part-way leaves our endpoint in "ProxyServer" over some of the user's
// values. With the backup the dead run wrote, the repair puts them back
// exactly; the check alone changes nothing.
TEST(RepairStaleProxy, PutsBackASwitchCutShortAfterAnyWrite) {
  // The registry after the first `writes` writes of the switch over `saved`.
  const auto cut_short = [](SystemProxyBackup values, int writes) {
    if (writes >= 1) values.proxy_server = "127.0.0.1:20809";
    if (writes >= 2) values.proxy_override = "<local>";
    if (writes >= 3) values.auto_config_url.reset();
    if (writes >= 4) values.auto_detect = 0;
    if (writes >= 5) values.proxy_enable = 1;
    return values;
  };
  const SystemProxyBackup users[] = {
      {0, "corp.test:3128", std::nullopt, "http://wpad.test/p.pac", 1},
      {1, "corp.test:3128", "*.corp.test", std::nullopt, 1},
      {},
  };
  for (const auto& saved : users) {
    for (int writes = 1; writes <= 5; ++writes) {
      SCOPED_TRACE(shown(saved) + " after " + std::to_string(writes) + " writes");
      const SystemProxyBackup interrupted = cut_short(saved, writes);
      HealthBench bench;
      bench.seed(interrupted);
      bench.write_backup(saved);
      bench.h.processes.add(300, kOurCore);  // the dead run's core

      ProxyHealthStatus checked = proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::No);
      EXPECT_NE(checked.state, "external_proxy");
      EXPECT_EQ(checked.proxy_endpoint, "127.0.0.1:20809");
      EXPECT_EQ(shown(bench.registry()), shown(interrupted));

      ProxyHealthStatus health = proxy_health_for(bench.h.app, no_core(), StaleProxyRepair::Yes);
      EXPECT_EQ(health.state, "repaired");
      EXPECT_TRUE(health.repaired);
      EXPECT_EQ(shown(bench.registry()), shown(saved));
      EXPECT_FALSE(fs::exists(bench.backup()));
    }
  }
}

// The commands answer the record with its fields in order, through the
// runtime's own status (no core held here).
TEST(ProxyHealthCommands, AnswerTheRecordAsCompactJson) {
  HealthBench bench;
  bench.seed(kStale);
  bench.write_backup(kCorporate);

  auto run = [&](void (*body)(DispatchContext&, CommandCall&), const char* name) {
    test::AnswerBox box;
    CommandCall call = bench.h.make_call(name, "{}", box);
    body(bench.h.context, call);
    return box.wait();
  };

  const test::Answer before = run(get_proxy_health_command, "get_proxy_health");
  ASSERT_TRUE(before.ok) << before.json;
  const std::string listener =
      before.json.find("\"listenerReady\":true") != std::string::npos ? "true" : "false";
  EXPECT_EQ(before.json,
            "{\"state\":\"stale_proxy\",\"runtimeRunning\":false,\"systemProxyEnabled\":true,"
            "\"systemProxyMatchesSorvanelle\":true,\"proxyEndpoint\":\"127.0.0.1:20809\","
            "\"listenerReady\":" +
                listener +
                ",\"staleProxyDetected\":true,\"managedBackupAvailable\":true,"
                "\"orphanCorePids\":[],\"repaired\":false,\"message\":\"stale Sorvanelle system "
                "proxy detected; backup is available\"}");

  const test::Answer repaired = run(repair_stale_proxy_command, "repair_stale_proxy");
  EXPECT_EQ(repaired,
            (test::Answer{true,
                          "{\"state\":\"repaired\",\"runtimeRunning\":false,"
                          "\"systemProxyEnabled\":false,\"systemProxyMatchesSorvanelle\":false,"
                          "\"proxyEndpoint\":\"127.0.0.1:20809\",\"listenerReady\":false,"
                          "\"staleProxyDetected\":false,\"managedBackupAvailable\":false,"
                          "\"orphanCorePids\":[],\"repaired\":true,\"message\":\"stale Sorvanelle "
                          "system proxy was restored from backup\"}"}));

  const test::Answer after = run(get_proxy_health_command, "get_proxy_health");
  EXPECT_NE(after.json.find("\"state\":\"external_proxy\""), std::string::npos) << after.json;
}

}  // namespace
}  // namespace sorvanelle
