// A whole connection with the stand-in core: prepare, start, the system proxy
// switched and put back exactly, on every way a connection ends.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <thread>

#include "app/app_hooks.h"
#include "base/path_text.h"
#include "config_builder/prepare_core_config.h"
#include "core/core_paths.h"
#include "platform/read_file.h"
#include "runtime/app_status.h"
#include "runtime/core_runtime.h"
#include "runtime/proxy_backup_file.h"
#include "runtime/runtime_log.h"
#include "runtime/system_proxy.h"
#include "support/command_harness.h"
#include "support/held_core.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using test::dword_value;
using test::StoredRegistryValue;
using test::text_value;

// No test sends traffic through this link; it only has to be good enough for prepare_core_config
// to build a configuration from it.
constexpr const char* kLink = "trojan://pw@127.0.0.1:9?sni=host.test";

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = h.resources.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(test::stand_in_core_path(), bin / "mihomo.exe");
    key = proxy_settings_key_path();
    // The user's own settings: an automatic configuration script and a
    // proxy they had switched off; no bypass list.
    h.registry.add_key(key);
    h.registry.set(key, "ProxyEnable", dword_value(0));
    h.registry.set(key, "ProxyServer", text_value("corp.test:3128"));
    h.registry.set(key, "AutoConfigURL", text_value("http://wpad.test/proxy.pac"));
    h.registry.set(key, "AutoDetect", dword_value(1));
    // Taken after the last write, so it holds the complete starting state. ProxyOverride is not in
    // it, so a later comparison also demands that this value is absent again.
    before = h.registry.values(key);
  }

  void TearDown() override {
    // A failed ASSERT returns from the test body at once and can leave the core up; stopping it
    // here keeps it from outliving the test. After a normal stop the slot is empty and nothing is
    // called.
    if (h.state.running) (void)stop_runtime(h.app, h.state);
  }

  // ASSERT_TRUE returns from this helper only. After a failure here the calling test still goes on
  // to its start.
  void prepare(const std::string& mode) {
    auto prepared = prepare_core_config(h.app, {mode, "nl-1", "NL", kLink});
    ASSERT_TRUE(prepared) << config_error_text(prepared.error());
  }

  // A function that returns a value cannot use ASSERT, so a refused start is recorded with EXPECT
  // and a default status is handed back. Callers assert `running` on the result before they rely
  // on it.
  CoreRuntimeStatus start(const std::string& mode) {
    auto status = start_core(h.app, h.state, {mode, "nl-1"});
    EXPECT_TRUE(status) << (status ? "" : runtime_error_text(status.error()));
    return status ? *status : CoreRuntimeStatus{};
  }

  // Measured against the seeded values: ProxyEnable goes from 0 to 1, AutoDetect from 1 to 0,
  // ProxyOverride appears, and AutoConfigURL is removed altogether, not emptied. The backup file
  // has to be on disk while the switch lasts.
  void expect_switched() {
    EXPECT_EQ(h.registry.get(key, "ProxyEnable"), dword_value(1));
    EXPECT_EQ(h.registry.get(key, "ProxyServer"), text_value("127.0.0.1:20809"));
    EXPECT_EQ(h.registry.get(key, "ProxyOverride"), text_value("<local>"));
    EXPECT_EQ(h.registry.get(key, "AutoConfigURL"), std::nullopt);
    EXPECT_EQ(h.registry.get(key, "AutoDetect"), dword_value(0));
    EXPECT_TRUE(fs::exists(proxy_backup_path(h.app)));
  }

  // The whole set of values is compared, so whatever the switch added has to be gone and whatever
  // it removed has to be back with its type. A finished restore leaves no backup file.
  void expect_restored() {
    EXPECT_EQ(h.registry.values(key), before);
    EXPECT_FALSE(fs::exists(proxy_backup_path(h.app)));
  }

  test::CommandHarness h;
  std::string key;
  test::RegistryValues before;
};

TEST_F(Connection, ProxyModeSwitchesAndStopPutsEverythingBack) {
  prepare("proxy");
  const CoreRuntimeStatus started = start("proxy");
  ASSERT_TRUE(started.running);
  EXPECT_EQ(started.message, "Mihomo started in PROXY mode and Windows system proxy is enabled");
  EXPECT_EQ(started.proxy_endpoint, "127.0.0.1:20809");
  expect_switched();
  // Checked before the stop, so the list holds only what happened up to the start, in order: the
  // policy first, then the tray.
  EXPECT_EQ(h.effects.events, (std::vector<std::string>{"policy applied", "tray connected"}));
  const std::string log = test::read_whole_file(*started.log_path);
  // Only the first line is compared, because output of the core may follow it. Without a line
  // break, find gives npos and substr takes the whole text.
  EXPECT_EQ(log.substr(0, log.find('\n')),
            "SorvanelleVPN starting mihomo mode=proxy host_id=nl-1 config=" +
                path_text(h.app_data_dir() / "core" / "mihomo-proxy.yaml"));

  auto stopped = stop_runtime(h.app, h.state);
  ASSERT_TRUE(stopped) << runtime_error_text(stopped.error());
  EXPECT_EQ(stopped->message, "runtime stopped; Windows system proxy restored");
  expect_restored();
  EXPECT_FALSE(h.state.running);
}

TEST_F(Connection, DisconnectPutsEverythingBack) {
  prepare("proxy");
  ASSERT_TRUE(start("proxy").running);
  // disconnect hands back a plain status and no error, so the connection state and the registry
  // are what show that it worked.
  const AppStatus status = disconnect(h.app, h.state);
  EXPECT_EQ(status.connection_state, "disconnected");
  expect_restored();
}

TEST_F(Connection, ACoreEndedFromOutsideIsReapedByTheNextStatus) {
  prepare("proxy");
  ASSERT_TRUE(start("proxy").running);
  // The child is ended behind the runtime's back, so h.state.running still holds it. The wait lets
  // the exit land before check_runtime looks; otherwise the check could still find the core alive.
  ASSERT_TRUE(h.state.running->child->terminate());
  (void)h.state.running->child->wait(std::chrono::seconds(10));
  // No stop is called in this test: the status query itself notices the exit, empties the slot,
  // restores the proxy and reports both in its message.
  const CoreRuntimeStatus status = check_runtime(h.app, h.state);
  EXPECT_FALSE(status.running);
  EXPECT_EQ(status.message, "mihomo exited: exit code: 1; Windows system proxy restored");
  expect_restored();
  EXPECT_FALSE(h.state.running);
}

TEST_F(Connection, TunModeLeavesTheSystemProxyAlone) {
  prepare("tun");
  // Prepared as "tun" but started as "Tun": the start has to find the same configuration and
  // report the mode in lower case.
  const CoreRuntimeStatus started = start("Tun");
  ASSERT_TRUE(started.running);
  EXPECT_EQ(started.mode, "tun");
  EXPECT_FALSE(started.system_proxy_enabled);
  // Compared while the core runs and again after the stop, since a stop that restored something
  // here would disturb settings the start never touched.
  EXPECT_EQ(h.registry.values(key), before);
  const AppStatus status = get_app_status(h.app, h.state);
  EXPECT_EQ(status.connection_state, "connected");
  EXPECT_TRUE(status.core.tun.running);
  EXPECT_FALSE(status.core.proxy.running);
  EXPECT_TRUE(status.core.tun.available);
  ASSERT_TRUE(stop_runtime(h.app, h.state));
  EXPECT_EQ(h.registry.values(key), before);
}

// The log of the last run may be open in our own log reader when the next
// start comes: the start goes ahead and the log begins afresh with its line.
TEST_F(Connection, AStartWhileOurReaderHoldsTheOldLogStartsItAfresh) {
  prepare("tun");
  auto log = runtime_log_path(h.app);
  ASSERT_TRUE(log) << log.error();
  // The last line of the old log is the marker looked for at the end of the test.
  test::write_whole_file(*log, std::string(100 * 1024, 'o') + "\nprevious run\n");
  std::optional<Result<CoreRuntimeStatus, RuntimeError>> started;
  // The start runs inside the callback, while the reader still has the log open. The callback may
  // be called again for further pieces, so `started` keeps it to one start; returning true lets
  // the reading go on.
  auto read = platform::read_file_pieces(*log, [&](std::string_view) {
    if (!started) started = start_core(h.app, h.state, {"tun", "nl-1"});
    return true;
  });
  ASSERT_TRUE(read) << read.error();
  // An empty `started` means the callback was never called; a filled one that holds an error means
  // the start was refused. The message tells the two apart.
  ASSERT_TRUE(started && *started) << (started ? runtime_error_text(started->error()) : "no start");
  const RuntimeLogSnapshot snapshot = read_runtime_log(h.app, 1000);
  ASSERT_TRUE(snapshot.exists);
  ASSERT_FALSE(snapshot.lines.empty());
  EXPECT_EQ(snapshot.lines.front(), "SorvanelleVPN starting mihomo mode=tun host_id=nl-1 config=" +
                                        path_text(h.app_data_dir() / "core" / "mihomo-tun.yaml"));
  for (const auto& line : snapshot.lines) EXPECT_NE(line, "previous run");
  ASSERT_TRUE(stop_runtime(h.app, h.state));
}

TEST_F(Connection, ALogThatCannotBeStartedFailsTheStartWithItsText) {
  prepare("tun");
  auto log = runtime_log_path(h.app);
  ASSERT_TRUE(log) << log.error();
  // A folder in the log's place makes it impossible to open as a file. create_directory makes the
  // last level only, so the parent folder has to exist by now.
  fs::create_directory(*log);
  auto status = start_core(h.app, h.state, {"tun", "nl-1"});
  ASSERT_FALSE(status);
  const std::string text = runtime_error_text(status.error());
  // rfind from position 0 can match only at the very start, so this is a prefix test. The text
  // after the prefix comes from the system and is only required not to be empty.
  EXPECT_EQ(text.rfind("failed to log: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("failed to log: ").size()) << text;
  EXPECT_FALSE(h.state.running);
}

TEST_F(Connection, AStaleOwnProxyWithoutBackupDoesNotSurviveAStartStopCycle) {
  // The registry now names our own endpoint as if it were the user's proxy, with no backup to say
  // otherwise. Putting that back after the stop would leave the user with a proxy nobody serves.
  // `before` does not describe this state, so the values are checked one by one.
  h.registry.set(key, "ProxyEnable", dword_value(1));
  h.registry.set(key, "ProxyServer", text_value("127.0.0.1:20809"));
  prepare("proxy");
  ASSERT_TRUE(start("proxy").running);
  ASSERT_TRUE(stop_runtime(h.app, h.state));
  EXPECT_EQ(h.registry.get(key, "ProxyEnable"), dword_value(0));
  const auto server = h.registry.get(key, "ProxyServer");
  // The value may be removed or replaced; it just must not name our endpoint any more.
  EXPECT_TRUE(!server || server->text.find("127.0.0.1:20809") == std::string::npos);
}

TEST_F(Connection, StartFailuresLeaveNothingRunning) {
  {
    SCOPED_TRACE("configuration never prepared");
    auto status = start_core(h.app, h.state, {"proxy", "nl-1"});
    ASSERT_FALSE(status);
    EXPECT_EQ(runtime_error_text(status.error()),
              "missing core config: " + path_text(h.app_data_dir() / "core" / "mihomo-proxy.yaml"));
  }
  prepare("proxy");
  {
    SCOPED_TRACE("core rejects the configuration with nothing on either output");
    // With an empty error output there is no message of the core to quote, so the error text falls
    // back to the exit status.
    test::write_whole_file(h.resources.path() / "bin" / "stand-in-core.json",
                           R"({"test": {"exitCode": 1, "stderr": ""}})");
    auto status = start_core(h.app, h.state, {"proxy", "nl-1"});
    ASSERT_FALSE(status);
    EXPECT_EQ(runtime_error_text(status.error()), "invalid config: exit status exit code: 1");
  }
  {
    SCOPED_TRACE("core exits at once");
    // This file has no "test" entry any more, so the configuration test passes again and the start
    // gets as far as running the core.
    test::write_whole_file(h.resources.path() / "bin" / "stand-in-core.json",
                           R"({"run": {"exitAfterMs": 0, "exitCode": 1}})");
    auto status = start_core(h.app, h.state, {"proxy", "nl-1"});
    ASSERT_FALSE(status);
    const std::string text = runtime_error_text(status.error());
    // The exit is looked for once, a fixed moment after the start; a loaded
    // machine (Wine starts processes slowly) can make the exit land after it,
    // and the start then fails on the port instead. Either way nothing runs.
    const bool seen_exiting =
        text.rfind("failed to spawn core process: mihomo exited immediately: exit code: 1. Log: ",
                   0) == 0;
    const bool seen_not_ready =
        text.rfind(
            "failed to spawn core process: system HTTP proxy 127.0.0.1:20809 did not "
            "become ready. Log: ",
            0) == 0;
    EXPECT_TRUE(seen_exiting || seen_not_ready) << text;
  }
  {
    SCOPED_TRACE("proxy port not ready in time");
    // The core stays alive but listens only after 5000 ms, longer than the start waits for the
    // port, so the failure has to come from the port check.
    test::write_whole_file(h.resources.path() / "bin" / "stand-in-core.json",
                           R"({"run": {"listenDelayMs": 5000}})");
    auto status = start_core(h.app, h.state, {"proxy", "nl-1"});
    ASSERT_FALSE(status);
    const std::string text = runtime_error_text(status.error());
    EXPECT_EQ(text.rfind("failed to spawn core process: system HTTP proxy 127.0.0.1:20809 did not "
                         "become ready. Log: ",
                         0),
              0u)
        << text;
  }
  EXPECT_FALSE(h.state.running);
  EXPECT_EQ(h.registry.values(key), before);
  EXPECT_FALSE(fs::exists(proxy_backup_path(h.app)));
}

// The exit check is what refuses a core that ends as it starts; the launch
// hands back a core that has already exited, so the check cannot miss it.
TEST_F(Connection, ACoreFoundExitedAtTheCheckIsAFailedStart) {
  prepare("tun");
  // Replacing the launch hook takes process timing out of the test. Tun mode is used, so the proxy
  // port check cannot be what fails.
  h.app.spawn_core = [](platform::HeldProgram&, const platform::ChildSpec&)
      -> Result<std::unique_ptr<platform::ChildProcess>, std::string> {
    return std::unique_ptr<platform::ChildProcess>(std::make_unique<test::HeldChild>(1u));
  };
  auto status = start_core(h.app, h.state, {"tun", "nl-1"});
  ASSERT_FALSE(status);
  // Only one outcome is possible here, so the message is compared in full, with the log path.
  EXPECT_EQ(runtime_error_text(status.error()),
            "failed to spawn core process: mihomo exited immediately: exit code: 1. Log: " +
                path_text(h.app_data_dir() / "logs" / "mihomo-current.log"));
  EXPECT_FALSE(h.state.running);
  EXPECT_TRUE(h.effects.events.empty()) << "a failed start changes neither policy nor tray";
}

TEST_F(Connection, ReleasingTheRuntimeSlotStopsTheCoreAndPutsTheProxyBack) {
  prepare("proxy");
  ASSERT_TRUE(start("proxy").running);
  // stop_runtime is not called: giving up the slot has to end the core and restore the proxy by
  // itself.
  app::drop_core_runtime_state(h.app, h.state);
  EXPECT_FALSE(h.state.running);
  expect_restored();
}

TEST_F(Connection, ASecondStartIsRefusedAndTheFirstCoreKeepsRunning) {
  prepare("tun");
  const CoreRuntimeStatus first = start("tun");
  ASSERT_TRUE(first.running);
  // The second start names another host, so the refusal does not depend on asking for the same
  // one. The equal pid below shows that the first core was kept and not replaced.
  auto second = start_core(h.app, h.state, {"tun", "other"});
  ASSERT_FALSE(second);
  EXPECT_EQ(runtime_error_text(second.error()), "core process is already running");
  EXPECT_TRUE(check_runtime(h.app, h.state).running);
  EXPECT_EQ(check_runtime(h.app, h.state).pid, first.pid);
}

}  // namespace
}  // namespace sorvanelle
