#pragma once
// A fresh folder of recording fakes of the Windows programs the system runs
// (netsh, taskkill, tasklist, schtasks, cmd, ipconfig, route, powershell), for
// code under test that runs them through platform::make_tool_runner(folder()).
//
// Files in the folder (the fakes' source is tests/stand_ins/tools):
// - tools-log.jsonl: one line per run, {"tool":"netsh","args":[...],
//   "PSModulePath":...}, the arguments exactly as the program received them
//   and that variable of its environment (null when unset).
// - tools-script.json: {"<tool>": rule or [rules]}, a rule being
//   {"args": [leading arguments], "stdout": "...", "stderr": "...", "exit": N,
//    "kill": bool, "hold": bool}, every key optional. The first rule whose
//   "args" lead the call applies, and replaces the tool's own behaviour: it
//   prints the texts and exits with N (netsh and schtasks change no state).
//   "kill" makes taskkill really end the processes it names; "hold" keeps the
//   tool running (its id in "<tool>.pid") until it is ended, at most 60 s.
//   Without a rule: netsh, schtasks and cmd behave as below, the others print
//   nothing and exit 0.
// - netsh-state.json: the firewall (see FirewallState). netsh understands
//   "advfirewall set <allprofiles|domainprofile|privateprofile|publicprofile>
//   firewallpolicy <in>,<out>" (either order) and "advfirewall firewall
//   add|delete rule name=... ...", printing what Windows prints; a delete that
//   matches nothing exits 1 with "No rules match the specified criteria.".
//   Other forms are only recorded and exit 0.
// - schtasks-state.json: tasks created by "/create /tn ... /sc ... /tr ..." and
//   removed by "/delete /tn ..." (both replace or remove only with /f).
// - cmd runs "/c a && b" itself: "chcp" built in, the other programs taken from
//   the folder, so "cmd /c chcp 65001 >nul && ipconfig /all" prints ipconfig's
//   scripted output and logs both runs.
//
// A fake that fails itself (a broken script or state file) exits 125.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tool_runner.h"
#include "support/test_paths.h"

namespace sorvanelle::test {

struct ToolCall {
  std::string tool;
  std::vector<std::string> args;
  bool operator==(const ToolCall&) const = default;
  friend void PrintTo(const ToolCall& call, std::ostream* os);
};

struct ScriptedRun {
  // The initialisers let rows name only the fields they set (designated
  // initialisers) without -Wmissing-field-initializers.
  std::vector<std::string> leading_args = {};  // empty: every call of the tool
  std::string standard_output = {};
  std::string standard_error = {};
  int exit_code = 0;           // Linux keeps the low 8 bits
  bool end_processes = false;  // taskkill only
  bool hold = false;
};

struct FirewallPolicy {
  std::string inbound;   // "blockinbound", "allowinbound", ...
  std::string outbound;  // "allowoutbound", "blockoutbound", ...
  bool operator==(const FirewallPolicy&) const = default;
  friend void PrintTo(const FirewallPolicy& policy, std::ostream* os);
};

// Keys lowercase ("name", "dir", "action", "program", "enable", ...), values
// as netsh was given them.
using FirewallRule = std::map<std::string, std::string>;

struct FirewallState {
  // "domain", "private", "public"; a profile never set is absent.
  std::map<std::string, FirewallPolicy> profiles;
  std::vector<FirewallRule> rules;  // in the order added; names may repeat

  std::vector<FirewallRule> rules_named(std::string_view name) const;
  // Windows' own policy for all three profiles and no rules.
  static FirewallState windows_default();
};

// Option (lowercase, no slash: "sc", "tr", "rl", ...) -> value.
using ScheduledTask = std::map<std::string, std::string>;

class FakeTools {
 public:
  // Copies the built fakes into a new scratch folder whose firewall is
  // FirewallState::windows_default().
  FakeTools();

  const std::filesystem::path& folder() const { return dir_.path(); }
  std::unique_ptr<platform::ToolRunner> runner() const;

  // Adds a rule for `tool` after those already given.
  void script(const std::string& tool, ScriptedRun run);
  void clear_script();

  std::vector<ToolCall> calls() const;
  std::vector<ToolCall> calls_of(std::string_view tool) const;
  // The PSModulePath each run of `tool` saw in its environment, in run order;
  // nullopt for a run where it was not set.
  std::vector<std::optional<std::string>> module_paths_of(std::string_view tool) const;

  FirewallState firewall() const;
  void set_firewall(const FirewallState& state);
  std::map<std::string, ScheduledTask> scheduled_tasks() const;

  // Waits (up to 60 s) until `tool`, held by the script, has written its
  // process id; nullopt when it did not.
  std::optional<std::uint32_t> wait_until_held(const std::string& tool) const;

 private:
  ScratchDir dir_;
  std::vector<std::pair<std::string, ScriptedRun>> script_;
};

}  // namespace sorvanelle::test
