// Every way a PROXY core is stopped, seen through one step log: the proxy
// settings go back while the core still serves them, the core ends, and only
// then are the network policy removed and the tray shown disconnected (the
// program's own end last of all).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_hooks.h"
#include "app/tray_menu.h"
#include "runtime/core_runtime.h"
#include "runtime/proxy_backup_file.h"
#include "runtime/system_proxy.h"
#include "support/command_harness.h"
#include "support/held_core.h"
#include "support/recording_shell.h"

namespace sorvanelle::app {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

const SystemProxyBackup kUsersOwn{0, "corp.test:3128", std::nullopt, "http://wpad.test/p.pac", 1};

// A PROXY core held over the user's saved values, as a start leaves it, with
// the harness's fakes, the core and the shell writing to one step log.
struct StopBench {
  StopBench() {
    test::write_whole_file(h.settings_path(), R"({"language":"en"})");
    key = proxy_settings_key_path();
    h.registry.add_key(key);
    test::seed_proxy_values(h.registry, key, {1, "127.0.0.1:20809", "<local>", std::nullopt, 0});
    EXPECT_TRUE(write_proxy_backup(proxy_backup_path(h.app), kUsersOwn));
    core = &test::hold_core(h.state, "proxy");
    core->steps = &h.steps;
    h.state.running->backup_path = proxy_backup_path(h.app);
    h.state.running->previous_proxy = kUsersOwn;
    shell.steps = &h.steps;
  }

  void expect_users_values_back() {
    test::MemoryRegistry expected;
    expected.add_key(key);
    test::seed_proxy_values(expected, key, kUsersOwn);
    EXPECT_EQ(h.registry.values(key), expected.values(key));
    EXPECT_FALSE(fs::exists(proxy_backup_path(h.app)));
  }

  test::CommandHarness h;
  test::RecordingShell shell;
  test::HeldChild* core = nullptr;
  std::string key;
};

const Steps kTrayIdle = {"image idle", "label show=Show App", "label toggle=Connect",
                         "label exit=Exit"};

Steps concat(Steps first, const Steps& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(StopPaths, RestoreTheProxyThenEndTheCoreThenClearPolicyAndTray) {
  const Steps stopped = {"proxy notice", "core ended"};
  const struct {
    const char* name;
    std::function<void(StopBench&)> stop;
    Steps steps;
  } rows[] = {
      {"stop_runtime", [](StopBench& b) { ASSERT_TRUE(stop_runtime(b.h.app, b.h.state)); },
       stopped},
      {"the stop_core command", [](StopBench& b) { EXPECT_TRUE(b.h.call("stop_core").ok); },
       concat(stopped, {"policy removed", "tray disconnected"})},
      {"the disconnect command", [](StopBench& b) { EXPECT_TRUE(b.h.call("disconnect").ok); },
       concat(stopped, {"policy removed", "tray disconnected"})},
      {"the window destroyed",
       [](StopBench& b) {
         handle_window_event(b.h.app, b.h.state, b.shell, "main", WindowEvent::Destroyed);
       },
       concat(concat(stopped, {"policy removed"}), kTrayIdle)},
      {"the tray's Exit",
       [](StopBench& b) { handle_tray_menu_event(b.h.app, b.h.state, b.shell, "exit"); },
       concat(concat(concat(stopped, {"policy removed"}), kTrayIdle), {"exit 0"})},
      {"the runtime slot released",
       [](StopBench& b) { drop_core_runtime_state(b.h.app, b.h.state); }, stopped},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StopBench bench;

    row.stop(bench);

    EXPECT_EQ(bench.h.steps.steps(), row.steps);
    EXPECT_FALSE(bench.h.state.running);
    bench.expect_users_values_back();
  }
}

// Ending the core is the last thing a stop does: when the core cannot be
// ended, or does not end within the bound, the stop answers that, although
// the proxy is back and the slot is empty; the stop_core command then leaves
// the policy and the tray alone.
TEST(StopPaths, ACoreThatDoesNotEndIsNotReportedStopped) {
  const struct {
    const char* name;
    std::optional<std::string> terminate_error;
    std::optional<std::string> wait_error;
    std::optional<std::string> error;  // none: stopped
  } rows[] = {
      {"the core ends", std::nullopt, std::nullopt, std::nullopt},
      {"ending it is refused", "Access is denied.", std::nullopt,
       "failed to stop core process: Access is denied."},
      {"the wait runs out", std::nullopt, "did not end within 20 s",
       "failed to stop core process: did not end within 20 s"},
  };
  for (const auto& row : rows) {
    for (const bool command : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (command ? ", stop_core" : ", stop_runtime"));
      StopBench bench;
      bench.core->terminate_error = row.terminate_error;
      bench.core->wait_error = row.wait_error;

      if (command) {
        const test::Answer answer = bench.h.call("stop_core");
        EXPECT_EQ(answer.ok, !row.error) << answer.json;
        if (row.error) {
          EXPECT_EQ(answer.json, test::string_answer(*row.error));
          EXPECT_TRUE(bench.h.effects.events.empty());
        } else {
          EXPECT_NE(answer.json.find("\"message\":\"runtime stopped; Windows system proxy "
                                     "restored\""),
                    std::string::npos)
              << answer.json;
        }
      } else {
        auto stopped = stop_runtime(bench.h.app, bench.h.state);
        ASSERT_EQ(stopped.has_value(), !row.error);
        if (row.error) {
          EXPECT_EQ(runtime_error_text(stopped.error()), *row.error);
        } else {
          EXPECT_EQ(stopped->message, "runtime stopped; Windows system proxy restored");
        }
      }
      EXPECT_FALSE(bench.h.state.running);
      bench.expect_users_values_back();
    }
  }
}

}  // namespace
}  // namespace sorvanelle::app
