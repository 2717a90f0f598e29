// The application killed at each point of switching the system proxy: the
// next run repairs the user's settings exactly, and the core the dead run
// left behind is found and ended. Runs the real command-line tool, with the
// stand-in registry and the stand-in core, in a folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/posix/registry_file.h"
#include "platform/process_table.h"
#include "platform/tool_runner.h"
#include "runtime/system_proxy.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the tool runs of one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

struct Machine {
  Machine() {
    fs::create_directories(root.path() / "app" / "bin");
    fs::copy_file(test::cli_path(), cli());
    fs::copy_file(test::stand_in_core_path(), root.path() / "app" / "bin" / "mihomo.exe");
    refuse_every_kill();
  }
  fs::path cli() const { return root.path() / "app" / "sorvanelle-cli"; }
  fs::path core() const { return root.path() / "app" / "bin" / "mihomo.exe"; }
  fs::path registry_file() const { return root.path() / "registry.json"; }

  // The orphan scan looks at the whole machine, where other tests and other
  // programs may run cores that carry our marks too: taskkill ends only the
  // processes a test names, and refuses every other as Windows refuses a
  // process of another user.
  void refuse_every_kill(const std::vector<std::uint32_t>& except = {}) {
    tools.clear_script();
    for (const std::uint32_t pid : except) {
      tools.script("taskkill",
                   {.leading_args = {"/PID", std::to_string(pid)}, .end_processes = true});
    }
    tools.script("taskkill", {.standard_error = "ERROR: The process could not be terminated.\r\n"
                                                "Reason: Access is denied.\r\n",
                              .exit_code = 1});
  }

  // The cores started from this machine's program file, in no fixed order.
  std::vector<std::uint32_t> own_cores() {
    std::vector<std::uint32_t> pids;
    const std::string program = fs::canonical(core()).string();  // as the kernel names it
    for (const auto& entry : processes->list()) {
      if (entry.image_path == program) pids.push_back(entry.pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
  }
  platform::ToolOutput run(const std::vector<std::string>& args) {
    auto out = platform::run_program(cli(), args);
    EXPECT_TRUE(out) << out.error();
    return out ? *out : platform::ToolOutput{};
  }

  test::ScratchDir root{"sorvanelle-crash"};
  test::FakeTools tools;
  std::unique_ptr<platform::ProcessTable> processes = platform::make_system_process_table();
  ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
  ScopedEnv registry{"SORVANELLE_REGISTRY_FILE", (root.path() / "registry.json").string()};
  ScopedEnv tool_dir{"SORVANELLE_SYSTEM_TOOL_DIR", tools.folder().string()};
};

struct UserProxy {
  const char* name;
  std::optional<std::uint32_t> enable;
  std::optional<std::string> server, bypass, script;
  std::optional<std::uint32_t> detect;
};

void seed_user_proxy(const fs::path& file, const UserProxy& user) {
  auto registry = platform::make_file_registry(file);
  auto key = registry->create_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path());
  ASSERT_TRUE(key);
  if (user.enable) {
    ASSERT_TRUE((*key)->write_dword("ProxyEnable", *user.enable));
  }
  if (user.server) {
    ASSERT_TRUE((*key)->write_text("ProxyServer", *user.server));
  }
  if (user.bypass) {
    ASSERT_TRUE((*key)->write_text("ProxyOverride", *user.bypass));
  }
  if (user.script) {
    ASSERT_TRUE((*key)->write_text("AutoConfigURL", *user.script));
  }
  if (user.detect) {
    ASSERT_TRUE((*key)->write_dword("AutoDetect", *user.detect));
  }
}

// The five values as text, for comparing states exactly (types included).
std::string proxy_values(const fs::path& file) {
  auto registry = platform::make_file_registry(file);
  auto key = registry->open_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path(),
                                platform::RegistryAccess::Read);
  if (!key) return "no key";
  std::string out;
  for (const char* name : {"ProxyEnable", "AutoDetect"}) {
    auto value = (*key)->read_dword(name);
    out += std::string(name) + "=" + (value ? std::to_string(*value) : "absent") + ";";
  }
  for (const char* name : {"ProxyServer", "ProxyOverride", "AutoConfigURL"}) {
    auto value = (*key)->read_text(name);
    out += std::string(name) + "=" + (value ? "\"" + *value + "\"" : "absent") + ";";
  }
  return out;
}

TEST(CrashSafety, EveryPointOfTheSwitchIsRepairedByTheNextRun) {
  struct Point {
    const char* name;
    bool registry_changed;  // whether the switch had written anything yet
  };
  const Point points[] = {
      {"after-proxy-read", false},        {"after-proxy-backup", false},
      {"after-proxy-server-write", true}, {"after-proxy-override-write", true},
      {"after-auto-config-delete", true}, {"after-auto-detect-write", true},
      {"after-proxy-enable-write", true}, {"after-proxy-notify", true},
  };
  const UserProxy users[] = {
      {"a script and a proxy switched off", 0, "corp.test:3128", std::nullopt,
       "http://wpad.test/proxy.pac", 1},
      {"a proxy switched on", 1, "corp.test:3128", "*.corp.test", std::nullopt, std::nullopt},
  };
  for (const UserProxy& user : users) {
    for (const Point& point : points) {
      SCOPED_TRACE(std::string(user.name) + ", " + point.name);
      Machine m;
      seed_user_proxy(m.registry_file(), user);
      const std::string original = proxy_values(m.registry_file());
      ASSERT_EQ(m.run({"prepare_core_config",
                       R"({"request":["proxy","h","H","trojan://pw@127.0.0.1:9"]})"})
                    .exit_code,
                0u);
      {
        ScopedEnv crash("SORVANELLE_CRASH_AT", point.name);
        const auto start = m.run({"start_core", R"({"request":["proxy","h"]})"});
        ASSERT_EQ(start.exit_code, 137u) << "the start did not reach " << point.name << ": "
                                         << start.standard_output << start.standard_error;
      }
      const auto repair = m.run({"repair_stale_proxy"});
      ASSERT_EQ(repair.exit_code, 0u) << repair.standard_error;
      EXPECT_EQ(proxy_values(m.registry_file()), original) << repair.standard_output;
      EXPECT_EQ(nlohmann::json::parse(repair.standard_output)["repaired"], point.registry_changed)
          << repair.standard_output;

      // The dead run's core is still running: it is an orphan now, and the
      // cleanup ends it.
      const std::vector<std::uint32_t> left = m.own_cores();
      ASSERT_EQ(left.size(), 1u) << "one start runs one core";
      m.refuse_every_kill(left);
      const auto cleanup = m.run({"cleanup_orphan_core"});
      ASSERT_EQ(cleanup.exit_code, 0u) << cleanup.standard_error;
      const auto answer = nlohmann::json::parse(cleanup.standard_output);
      EXPECT_EQ(answer["killedPids"], nlohmann::json(left)) << cleanup.standard_output;
      // A killed process leaves the list once its new parent has reaped it.
      for (int i = 0; i < 200 && !m.own_cores().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(m.own_cores().empty());
    }
  }
}

}  // namespace
}  // namespace sorvanelle

namespace sorvanelle {
namespace {

// Saving the settings through the tool asks the runtime whether a core runs
// and brings the network policy in line: with no core, everything is removed.
TEST(SaveSettingsThroughTheTool, RemovesThePolicyWhenNoCoreRuns) {
  Machine m;
  const auto saved = m.run({"save_settings", R"({"settings":{"killSwitch":true}})"});
  ASSERT_EQ(saved.exit_code, 0u) << saved.standard_error;
  const auto netsh = m.tools.calls_of("netsh");
  ASSERT_EQ(netsh.size(), 3u);
  EXPECT_EQ(netsh[0].args,
            (std::vector<std::string>{"advfirewall", "set", "allprofiles", "firewallpolicy",
                                      "allowoutbound,blockinbound"}));
  EXPECT_EQ(m.tools.firewall().rules_named("SorvanelleVPN-Allow-Core").size(), 0u);
}

}  // namespace
}  // namespace sorvanelle
