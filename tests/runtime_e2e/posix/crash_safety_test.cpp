// The application killed at each point of switching the system proxy: the
// next run repairs the user's settings exactly, and the core the dead run
// left behind is found and ended. Runs the real command-line tool, with the
// stand-in registry and the stand-in core, in a folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/posix/registry_file.h"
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
    tools.script("taskkill", {.end_processes = true});
  }
  fs::path cli() const { return root.path() / "app" / "sorvanelle-cli"; }
  fs::path registry_file() const { return root.path() / "registry.json"; }

  platform::ToolOutput run(const std::vector<std::string>& args) {
    auto out = platform::run_program(cli(), args);
    EXPECT_TRUE(out) << out.error();
    return out ? *out : platform::ToolOutput{};
  }

  test::ScratchDir root{"sorvanelle-crash"};
  test::FakeTools tools;
  ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
  ScopedEnv registry{"SORVANELLE_REGISTRY_FILE", (root.path() / "registry.json").string()};
  ScopedEnv tool_dir{"SORVANELLE_SYSTEM_TOOL_DIR", tools.folder().string()};
};

void seed_user_proxy(const fs::path& file) {
  auto registry = platform::make_file_registry(file);
  auto key = registry->create_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path());
  ASSERT_TRUE(key);
  ASSERT_TRUE((*key)->write_dword("ProxyEnable", 0));
  ASSERT_TRUE((*key)->write_text("ProxyServer", "corp.test:3128"));
  ASSERT_TRUE((*key)->write_text("AutoConfigURL", "http://wpad.test/proxy.pac"));
  ASSERT_TRUE((*key)->write_dword("AutoDetect", 1));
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
  const char* points[] = {"after-proxy-read",           "after-proxy-backup",
                          "after-proxy-enable-write",   "after-proxy-server-write",
                          "after-proxy-override-write", "after-auto-config-delete",
                          "after-auto-detect-write",    "after-proxy-notify"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    Machine m;
    seed_user_proxy(m.registry_file());
    const std::string original = proxy_values(m.registry_file());
    ASSERT_EQ(
        m.run({"prepare_core_config", R"({"request":["proxy","h","H","trojan://pw@127.0.0.1:9"]})"})
            .exit_code,
        0u);
    {
      ScopedEnv crash("SORVANELLE_CRASH_AT", point);
      EXPECT_EQ(m.run({"start_core", R"({"request":["proxy","h"]})"}).exit_code, 137u)
          << "the start did not reach " << point;
    }
    const auto repair = m.run({"repair_stale_proxy"});
    EXPECT_EQ(repair.exit_code, 0u) << repair.standard_error;
    EXPECT_EQ(proxy_values(m.registry_file()), original) << repair.standard_output;

    // The dead run's core is still running: it is an orphan now.
    const auto cleanup = m.run({"cleanup_orphan_core"});
    ASSERT_EQ(cleanup.exit_code, 0u) << cleanup.standard_error;
    const auto answer = nlohmann::json::parse(cleanup.standard_output);
    EXPECT_EQ(answer["killedPids"].size(), 1u) << cleanup.standard_output;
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
