// The kill switch and the DNS-leak policy: which netsh calls run and which DNS
// client policy values are left, for each combination of settings and state.

#include "runtime/network_policy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "platform/registry.h"
#include "platform/tool_runner.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"
#include "support/policy_test_registry.h"
#include "support/recording_tool_runner.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform::ToolOutput;

constexpr std::string_view kDnsKey = "Software\\Policies\\Microsoft\\Windows NT\\DNSClient";
// Lists of DNS values in this file hold this value first and kAlternativeDns second.
constexpr std::string_view kSmartResolution = "DisableSmartNameResolution";
constexpr std::string_view kAlternativeDns = "PreventTransmissionToalternativeDNS";

// Outbound traffic is opened before the allow rules go, so there is no moment when it is blocked
// and the core has no rule. The tests compare the whole list, so the order and the number of calls
// both matter. The same three calls are expected when no lockdown was in place.
const std::vector<std::string> kRemovalLines = {
    "netsh advfirewall set allprofiles firewallpolicy allowoutbound,blockinbound",
    "netsh advfirewall firewall delete rule name=SorvanelleVPN-Allow-Core",
    "netsh advfirewall firewall delete rule name=SorvanelleVPN-Allow-App",
};

// As RecordedToolCall::line() shows one argument holding a blank.
std::string shown(const std::string& argument) {
  // The quotes go round the whole argument, not just the path: program=/a b/core is shown as
  // "program=/a b/core".
  return argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
}

// The deletions come first because netsh adds a second rule of the same name instead of replacing
// the first, so a repeated start would pile them up. Blocking comes last, once both allow rules
// exist; the other way round, the core and the application would be cut off for a moment.
std::vector<std::string> lockdown_lines(const fs::path& core, const fs::path& executable) {
  return {
      "netsh advfirewall firewall delete rule name=SorvanelleVPN-Allow-Core",
      "netsh advfirewall firewall delete rule name=SorvanelleVPN-Allow-App",
      "netsh advfirewall firewall add rule name=SorvanelleVPN-Allow-Core dir=out action=allow " +
          shown("program=" + path_text(core)) + " enable=yes",
      "netsh advfirewall firewall add rule name=SorvanelleVPN-Allow-App dir=out action=allow " +
          shown("program=" + path_text(executable)) + " enable=yes",
      "netsh advfirewall set allprofiles firewallpolicy blockoutbound,blockinbound",
  };
}

// "1", "absent", or what else the value holds.
std::string dns_value(const test::PolicyTestRegistry& registry, std::string_view name) {
  const auto value = registry.value(RegistryRoot::LocalMachine, kDnsKey, name);
  if (!value) return "absent";
  if (const auto* number = std::get_if<std::uint32_t>(&*value)) return std::to_string(*number);
  // The prefix keeps a text "1" apart from the number 1, so a value written with the wrong type
  // fails the comparison with kDnsOn.
  return "text " + std::get<std::string>(*value);
}

// An application over scratch folders whose lookup accepts a core program in
// <resources>/bin, with a recording netsh and a registry in memory.
struct PolicyBench {
  // The application gets the address of this bench's own registry, so a bench must stay where it
  // was built. The core is copied in here, which means a test that wants it missing or damaged has
  // to change it after construction.
  PolicyBench() {
    h.app.registry = &registry;
    core = h.resources.path() / "bin" / "mihomo.exe";
    place_core(core);
    executable = *h.app.executable_path();
  }

  static void place_core(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Without an overwrite option copy_file throws if the target exists, so each path can be
    // filled only once.
    fs::copy_file(test::stand_in_core_path(), path);
  }
  void write_settings(const std::string& text) { test::write_whole_file(h.settings_path(), text); }
  std::vector<std::string> dns_values() const {
    return {dns_value(registry, kSmartResolution), dns_value(registry, kAlternativeDns)};
  }

  // Declared before the harness so that it is destroyed after it: h.app points to this registry.
  test::PolicyTestRegistry registry;
  test::CommandHarness h;
  fs::path core;
  fs::path executable;
};

const std::vector<std::string> kDnsOn = {"1", "1"};
const std::vector<std::string> kDnsGone = {"absent", "absent"};

TEST(ApplyNetworkPolicy, FollowsTheSettingsWhileActiveAndRemovesEverythingOtherwise) {
  const std::string both_on = R"({"killSwitch": true, "dnsLeakProtection": true})";
  struct Row {
    const char* name;
    // Missing, unparsable, wrongly typed and non-UTF-8 settings all have to act like both switches
    // being off, even where the readable part of the text says true.
    std::optional<std::string> settings;  // settings.json; nullopt: no file
    // Whether the core is running. When it is false, both expectations below are false in every
    // row, whatever the settings say.
    bool active;
    bool locked_down;
    bool dns_protected;
  };
  const Row rows[] = {
      {"both on, core running", both_on, true, true, true},
      {"both on, no core", both_on, false, false, false},
      {"kill switch on, DNS unset, core running", R"({"killSwitch": true})", true, true, false},
      {"kill switch on, no core", R"({"killSwitch": true, "dnsLeakProtection": null})", false,
       false, false},
      {"DNS on, kill switch off, core running",
       R"({"killSwitch": false, "dnsLeakProtection": true})", true, false, true},
      {"DNS on, kill switch unset, no core", R"({"dnsLeakProtection": true})", false, false, false},
      {"both off, core running", R"({"killSwitch": false, "dnsLeakProtection": false})", true,
       false, false},
      {"no settings file: the defaults are off", std::nullopt, true, false, false},
      {"settings that do not parse", R"({"killSwitch": true, "dnsLeakProtection": tr)", true, false,
       false},
      {"settings of the wrong types", R"({"killSwitch": "yes", "dnsLeakProtection": 1})", true,
       false, false},
      {"settings that are not UTF-8", "{\"killSwitch\": true, \"theme\": \"\xFF\"}", true, false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PolicyBench bench;
    if (row.settings) bench.write_settings(*row.settings);
    // Values the user set before: neither kept nor restored.
    bench.registry.set_value(RegistryRoot::LocalMachine, kDnsKey, kSmartResolution, 0u);
    // The seeds 0 and 7 are neither 1 nor absent, so a value that was left untouched shows up in
    // either outcome.
    bench.registry.set_value(RegistryRoot::LocalMachine, kDnsKey, kAlternativeDns, 7u);

    apply_network_policy(bench.h.app, row.active);

    // Turning the kill switch off is not silence: the three removal calls are expected even when
    // no lockdown was applied before.
    EXPECT_EQ(bench.h.tools.lines(),
              row.locked_down ? lockdown_lines(bench.core, bench.executable) : kRemovalLines);
    EXPECT_EQ(bench.dns_values(), row.dns_protected ? kDnsOn : kDnsGone);
  }
}

// The core's rule names the program the lookup accepted (here beside the
// executable, not in the core folder under the application data), and
// neither path is split at its blanks.
TEST(ApplyNetworkPolicy, AllowRulesNameTheAcceptedCoreAndTheExecutableAsOneArgumentEach) {
  PolicyBench bench;
  // With the bench's first core gone, the lookup can only succeed through the copy placed beside
  // the executable below.
  fs::remove_all(bench.h.resources.path() / "bin");
  const fs::path folder = bench.h.working.path() / "Program Files" / "Sorvanelle VPN";
  const fs::path executable = folder / "Sorvanelle VPN.exe";
  const fs::path core = folder / "bin" / "mihomo.exe";
  PolicyBench::place_core(core);
  // The path is captured by value, so the function does not depend on this test's local variable.
  bench.h.app.executable_path = [executable]() -> Result<fs::path, std::string> {
    return executable;
  };
  bench.write_settings(R"({"killSwitch": true})");

  apply_network_policy(bench.h.app, true);

  const auto calls = bench.h.tools.calls();
  // Two deletions, two additions and the final block make five. The loop below indexes the
  // additions at 2 and 3, so the count has to be asserted first.
  ASSERT_EQ(calls.size(), 5u);
  // The empty fifth element is a slot for the rule's name, filled in for each rule at index 4.
  const std::vector<std::string> rule_head = {"advfirewall", "firewall",    "add", "rule", "",
                                              "dir=out",     "action=allow"};
  const struct {
    std::string name;
    fs::path program;
  } rules[] = {{"name=SorvanelleVPN-Allow-Core", core},
               {"name=SorvanelleVPN-Allow-App", executable}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rules[i].name);
    std::vector<std::string> expected = rule_head;
    expected[4] = rules[i].name;
    expected.push_back("program=" + path_text(rules[i].program));
    expected.push_back("enable=yes");
    EXPECT_EQ(calls[2 + i].name, "netsh");
    // Comparing argument lists instead of the shown line proves that a path with blanks is one
    // element; if it were split, the list would be longer.
    EXPECT_EQ(calls[2 + i].args, expected);
  }
}

// Without a path for either rule the firewall is left as it is: locking it
// down would block the core, and removing it would drop a lockdown the
// settings ask for. The DNS policy does not depend on those paths.
TEST(ApplyNetworkPolicy, LeavesTheFirewallAloneWhenARulePathIsMissing) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas in the rows capture nothing; they
    // change the bench they are handed.
    void (*breakage)(PolicyBench&);
  };
  const Row rows[] = {
      {"no core program", [](PolicyBench& b) { fs::remove(b.core); }},
      {"core program fails its check",
       [](PolicyBench& b) { test::write_whole_file(b.core, "not the shipped core"); }},
      {"executable path does not resolve",
       [](PolicyBench& b) {
         b.h.app.executable_path = []() -> Result<fs::path, std::string> {
           return fail(std::string("no module path"));
         };
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PolicyBench bench;
    bench.write_settings(R"({"killSwitch": true, "dnsLeakProtection": true})");
    row.breakage(bench);

    apply_network_policy(bench.h.app, true);

    // Not even the two deletions may run, so both paths have to be known before the first netsh
    // call. Deleting first and failing later would take away the allow rules of a lockdown that is
    // still in force.
    EXPECT_EQ(bench.h.tools.lines(), std::vector<std::string>{});
    EXPECT_EQ(bench.dns_values(), kDnsOn);
  }
}

TEST(ApplyNetworkPolicy, RunsEveryNetshCallWhenEachFails) {
  const struct {
    const char* name;
    test::RecordingToolRunner::Reply reply;
  } failures[] = {
      {"netsh cannot be started",
       [](const test::RecordedToolCall&) -> Result<ToolOutput, std::string> {
         return fail(std::string("The system cannot find the file specified."));
       }},
      {"netsh refuses (no administrator rights)",
       [](const test::RecordedToolCall&) -> Result<ToolOutput, std::string> {
         return ToolOutput{1, "",
                           "The requested operation requires elevation (Run as "
                           "administrator).\r\n"};
       }},
  };
  for (const auto& failure : failures) {
    // Both directions are tried, since locking down and removing are separate call sequences.
    for (const bool active : {true, false}) {
      SCOPED_TRACE(std::string(failure.name) + (active ? ", core running" : ", no core"));
      PolicyBench bench;
      bench.write_settings(R"({"killSwitch": true})");
      bench.h.tools.reply_with(failure.reply);

      apply_network_policy(bench.h.app, active);

      // The failing reply answers every call, so a full list shows that no failure stops the next
      // one: five lines when active, three when not.
      EXPECT_EQ(bench.h.tools.lines(),
                active ? lockdown_lines(bench.core, bench.executable) : kRemovalLines);
    }
  }
}

TEST(ApplyNetworkPolicy, DnsPolicyKeyIsOpenedOrCreatedAndEachValueTriedAlone) {
  struct Row {
    const char* name;
    bool protect;
    bool key_exists;
    void (*breakage)(test::PolicyTestRegistry&);
    // Existing values are seeded with 0, so "0" here means the value was never touched, "1" that
    // it was written and "absent" that it was deleted or never there.
    std::vector<std::string> values;
  };
  const Row rows[] = {
      {"key missing: created", true, false, [](test::PolicyTestRegistry&) {}, kDnsOn},
      {"key cannot be opened for writing: created", true, true,
       [](test::PolicyTestRegistry& r) { r.fail_open = true; }, kDnsOn},
      {"key can be neither opened nor created",
       true,
       true,
       [](test::PolicyTestRegistry& r) { r.fail_open = r.fail_create = true; },
       {"0", "0"}},
      {"first write refused, second still made",
       true,
       true,
       [](test::PolicyTestRegistry& r) { r.fail_write.insert(std::string(kSmartResolution)); },
       {"0", "1"}},
      {"first deletion refused, second still made",
       false,
       true,
       [](test::PolicyTestRegistry& r) { r.fail_delete.insert(std::string(kSmartResolution)); },
       {"0", "absent"}},
      {"removal with no key: nothing to delete", false, false, [](test::PolicyTestRegistry&) {},
       kDnsGone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PolicyBench bench;
    // The core counts as running in every row, so "{}" is what leads to the removal. Neither text
    // turns the kill switch on, which is why the firewall calls are the same throughout.
    bench.write_settings(row.protect ? R"({"dnsLeakProtection": true})" : "{}");
    if (row.key_exists) {
      bench.registry.set_value(RegistryRoot::LocalMachine, kDnsKey, kSmartResolution, 0u);
      bench.registry.set_value(RegistryRoot::LocalMachine, kDnsKey, kAlternativeDns, 0u);
    }
    row.breakage(bench.registry);

    apply_network_policy(bench.h.app, true);

    EXPECT_EQ(bench.dns_values(), row.values);
    // The firewall step runs whatever the registry did.
    EXPECT_EQ(bench.h.tools.lines(), kRemovalLines);
  }
}

TEST(RunNetsh, FailureTextIsTheStartErrorOrNetshsTrimmedStandardError) {
  struct Row {
    const char* name;
    test::RecordingToolRunner::Reply reply;
    // An empty string is not the same as nullopt: the last row expects a failure whose text is
    // empty.
    std::optional<std::string> error;  // nullopt: success
  };
  // The returned function runs after this call has ended, so it must hold copies of the code and
  // the texts, not references.
  auto exits = [](std::uint32_t code, std::string out, std::string err) {
    return [=](const test::RecordedToolCall&) -> Result<ToolOutput, std::string> {
      return ToolOutput{code, out, err};
    };
  };
  // Trimming has to go beyond ASCII blanks: the bytes C2 A0 after "elevation." are a no-break
  // space in UTF-8. An invalid byte inside the text is replaced, not dropped, so FF turns into EF
  // BF BD.
  const Row rows[] = {
      {"exit 0, whatever it printed", exits(0, "Ok.\r\n", "warning\r\n"), std::nullopt},
      {"cannot be started",
       [](const test::RecordedToolCall&) -> Result<ToolOutput, std::string> {
         return fail(std::string("Access is denied."));
       },
       "Access is denied."},
      {"exit 1: standard error trimmed, standard output not looked at",
       exits(1, "No rules match the specified criteria.\r\n",
             "\r\n  The requested operation requires elevation.\xC2\xA0\r\n"),
       "The requested operation requires elevation."},
      {"exit 1 with invalid UTF-8", exits(1, "", "bad \xFF byte\n"), "bad \xEF\xBF\xBD byte"},
      {"exit 1 with nothing on standard error", exits(1, "Error.\r\n", " \r\n"), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::CommandHarness h;
    h.tools.reply_with(row.reply);

    const auto result = run_netsh(h.app, {"advfirewall", "show", "allprofiles"});

    EXPECT_EQ(h.tools.lines(), std::vector<std::string>{"netsh advfirewall show allprofiles"});
    // This asks whether an error is expected at all, not whether its text is empty, so the row
    // with empty text is still checked as a failure.
    if (row.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *row.error);
    } else {
      EXPECT_TRUE(result) << result.error();
    }
  }
}

// The same calls through the real tool runner and a recording netsh that
// keeps the firewall's state: on Windows this is the quoting of
// CreateProcessW's command line, on Linux posix_spawn's argument list.
TEST(ApplyNetworkPolicy, FakeNetshSeesTheExactArgumentsAndEndsInTheFixedStates) {
  // The folder is passed as UTF-8 text because on Windows a path built from plain char is read in
  // the process's code page, which would garble letters outside ASCII.
  const fs::path built(std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_FAKE_TOOLS_DIR)));
  std::error_code ec;
  if (!fs::is_regular_file(built / "netsh.exe", ec) && !fs::is_regular_file(built / "netsh", ec)) {
    GTEST_SKIP() << "the fake tools are not built in " << built;
  }
  PolicyBench bench;
  // Only the executable moves to a folder with blanks in its name; the core stays where the bench
  // put it.
  const fs::path folder = bench.h.working.path() / "Program Files" / "Sorvanelle VPN";
  const fs::path executable = folder / "Sorvanelle VPN.exe";
  bench.h.app.executable_path = [executable]() -> Result<fs::path, std::string> {
    return executable;
  };
  test::FakeTools fake;
  // The user's own policy and a rule of their own from before.
  test::FirewallState before;
  for (const char* profile : {"domain", "private", "public"}) {
    // Inbound is the first element and outbound the second. Allowing inbound differs from both
    // states checked below, so a profile that no call reached would be noticed.
    before.profiles[profile] = {"allowinbound", "allowoutbound"};
  }
  before.rules.push_back({{"name", "Their Rule"}, {"dir", "in"}, {"action", "allow"}});
  fake.set_firewall(before);
  // The application holds only a plain pointer to the runner, so this variable has to live until
  // the last apply_network_policy call.
  const auto runner = fake.runner();
  bench.h.app.tools = runner.get();
  bench.write_settings(R"({"killSwitch": true, "dnsLeakProtection": true})");

  // Applied twice, as a second start would: still one rule of each name.
  apply_network_policy(bench.h.app, true);
  apply_network_policy(bench.h.app, true);
  auto state = fake.firewall();
  for (const auto& [profile, policy] : state.profiles) {
    SCOPED_TRACE(profile);
    EXPECT_EQ(policy, (test::FirewallPolicy{"blockinbound", "blockoutbound"}));
  }
  // The loop above passes for whatever profiles it finds; the count shows that none of the three
  // was lost.
  EXPECT_EQ(state.profiles.size(), 3u);
  const struct {
    const char* name;
    fs::path program;
  } rules[] = {{"SorvanelleVPN-Allow-Core", bench.core}, {"SorvanelleVPN-Allow-App", executable}};
  for (const auto& rule : rules) {
    SCOPED_TRACE(rule.name);
    const auto found = state.rules_named(rule.name);
    // One rule after two runs shows that the deletions at the start of the second run took away
    // the first run's rule. The assertion also guards the use of found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("program"), path_text(rule.program));
    EXPECT_EQ(found[0].at("dir"), "out");
    EXPECT_EQ(found[0].at("action"), "allow");
    EXPECT_EQ(found[0].at("enable"), "yes");
  }
  EXPECT_EQ(bench.dns_values(), kDnsOn);

  apply_network_policy(bench.h.app, false);
  state = fake.firewall();
  // Removal ends in the Windows default, not in the state saved in before: inbound was allowed
  // there and is blocked now. The user's own rule survives because the deletions go by name.
  EXPECT_EQ(state.profiles, test::FirewallState::windows_default().profiles);
  EXPECT_TRUE(state.rules_named("SorvanelleVPN-Allow-Core").empty());
  EXPECT_TRUE(state.rules_named("SorvanelleVPN-Allow-App").empty());
  EXPECT_EQ(state.rules_named("Their Rule").size(), 1u);
  EXPECT_EQ(bench.dns_values(), kDnsGone);

  // What netsh received, argument by argument, is what the recording runner
  // shows in the tests above.
  std::vector<std::string> received;
  for (const auto& call : fake.calls_of("netsh")) {
    received.push_back(test::RecordedToolCall{"netsh", call.args}.line());
  }
  std::vector<std::string> expected = lockdown_lines(bench.core, executable);
  // A copy is needed because a vector's insert must not be given a range from the same vector.
  const auto once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  expected.insert(expected.end(), kRemovalLines.begin(), kRemovalLines.end());
  // Thirteen calls in order: five for each of the two lockdowns, then three for the removal.
  EXPECT_EQ(received, expected);
}

#ifdef _WIN32
// The DNS policy on this machine's registry (under Wine, the prefix's).
TEST(ApplyNetworkPolicy, DnsPolicyValuesOnTheSystemRegistry) {
  test::CommandHarness h;
  // The application gets a plain pointer from this owner, which therefore has to outlive both
  // calls below. On Windows, writing under LocalMachine takes administrator rights.
  const auto registry = platform::make_system_registry();
  h.app.registry = registry.get();
  test::write_whole_file(h.settings_path(), R"({"dnsLeakProtection": true})");
  // Problems are returned as text in the list, so a failed comparison prints the cause.
  auto read_values = [&]() {
    std::vector<std::string> values;
    auto key =
        registry->open_key(RegistryRoot::LocalMachine, kDnsKey, platform::RegistryAccess::Read);
    // This one-element list equals neither expected list, so the key itself must still open after
    // the removal, with only its two values gone.
    if (!key) return std::vector<std::string>{"no key: " + key.error().text};
    for (const std::string_view name : {kSmartResolution, kAlternativeDns}) {
      auto value = (*key)->read_dword(name);
      values.push_back(value ? std::to_string(*value)
                       : value.error().kind == platform::RegistryFailure::NotFound
                           ? "absent"
                           : "error: " + value.error().text);
    }
    return values;
  };

  apply_network_policy(h.app, true);
  EXPECT_EQ(read_values(), kDnsOn);
  // This also leaves the machine without the two values; any that were set before the test are not
  // put back.
  apply_network_policy(h.app, false);
  EXPECT_EQ(read_values(), kDnsGone);
}
#endif

}  // namespace
}  // namespace sorvanelle
