#include "runtime/network_policy.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/path_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "core/core_binary.h"
#include "platform/registry.h"
#include "platform/tool_runner.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using platform::RegistryAccess;
using platform::RegistryRoot;

constexpr std::string_view kDnsPolicyKey = "Software\\Policies\\Microsoft\\Windows NT\\DNSClient";
constexpr std::string_view kDnsPolicyValues[] = {"DisableSmartNameResolution",
                                                 "PreventTransmissionToalternativeDNS"};
constexpr std::string_view kCoreRule = "SorvanelleVPN-Allow-Core";
constexpr std::string_view kAppRule = "SorvanelleVPN-Allow-App";

struct WantedPolicy {
  bool kill_switch = false;
  bool dns_protection = false;
};

WantedPolicy wanted_policy(App& app, bool active) {
  if (!active) return {};
  auto settings = load_settings(app);
  // Settings that cannot be read ask for nothing, so the removal runs.
  if (!settings) return {};
  return {settings->kill_switch.value_or(false), settings->dns_leak_protection.value_or(false)};
}

void apply_dns_policy(App& app, bool on) {
  if (app.registry == nullptr) return;
  auto key =
      app.registry->open_key(RegistryRoot::LocalMachine, kDnsPolicyKey, RegistryAccess::Write);
  if (!key) key = app.registry->create_key(RegistryRoot::LocalMachine, kDnsPolicyKey);
  if (!key) return;
  for (const std::string_view name : kDnsPolicyValues) {
    // A missing value is already what removal wants; any other failure is
    // ignored like every step here.
    if (on) {
      (void)(*key)->write_dword(name, 1);
    } else {
      (void)(*key)->delete_value(name);
    }
  }
}

std::string rule_name(std::string_view rule) {
  return "name=" + std::string(rule);
}

std::vector<std::string> delete_rule(std::string_view rule) {
  return {"advfirewall", "firewall", "delete", "rule", rule_name(rule)};
}

// The path is one argument ("program=C:\Program Files\..."), which the runner
// quotes whole. Split by the C runtime's command-line rules, as netsh's
// arguments are, "program=C:\a b\x.exe" in quotes and the form netsh's help
// shows, program="C:\a b\x.exe", are the same argument, so blanks stay inside.
std::vector<std::string> add_allow_rule(std::string_view rule, const fs::path& program) {
  return {"advfirewall",   "firewall", "add",          "rule",
          rule_name(rule), "dir=out",  "action=allow", "program=" + path_text(program),
          "enable=yes"};
}

std::vector<std::string> set_profile_policy(std::string_view policy) {
  return {"advfirewall", "set", "allprofiles", "firewallpolicy", std::string(policy)};
}

// Each failure is ignored so that the following calls still bring the
// firewall as close as possible to the state asked for.
void run_all(App& app, const std::vector<std::vector<std::string>>& calls) {
  for (const auto& args : calls) (void)run_netsh(app, args);
}

void lock_down_firewall(App& app) {
  // The core allow rule names the program start_core launches: the accepted
  // core program wherever the lookup found it. The core folder holds no
  // program, and a rule naming it would block the core itself.
  const std::optional<fs::path> core = find_core_binary(app);
  if (!core) return;
  if (!app.executable_path) return;
  const auto executable = app.executable_path();
  if (!executable) return;
  // Deleting first keeps repeated applications at one rule of each name.
  run_all(app, {delete_rule(kCoreRule), delete_rule(kAppRule), add_allow_rule(kCoreRule, *core),
                add_allow_rule(kAppRule, *executable),
                set_profile_policy("blockoutbound,blockinbound")});
}

void open_up_firewall(App& app) {
  run_all(app, {set_profile_policy("allowoutbound,blockinbound"), delete_rule(kCoreRule),
                delete_rule(kAppRule)});
}

}  // namespace

Result<void, std::string> run_netsh(App& app, const std::vector<std::string>& args) {
  if (app.tools == nullptr) return fail(std::string("no tool runner"));
  auto output = app.tools->run("netsh", args);
  if (!output) return fail(std::move(output).error());
  if (output->exit_code != 0) {
    return fail(std::string(trim_white_space(decode_utf8_lossy(output->standard_error))));
  }
  return {};
}

void apply_network_policy(App& app, bool active) {
  const WantedPolicy wanted = wanted_policy(app, active);
  apply_dns_policy(app, wanted.dns_protection);
  if (wanted.kill_switch) {
    lock_down_firewall(app);
  } else {
    open_up_firewall(app);
  }
}

}  // namespace sorvanelle
