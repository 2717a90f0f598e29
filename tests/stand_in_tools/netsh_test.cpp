// netsh's firewall: the state each command sequence leaves, and the answers
// Windows gives, which the network policy code reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

using Args = std::vector<std::string>;

constexpr const char* kOk = "Ok.\r\n\r\n";
constexpr const char* kNoMatch = "\r\nNo rules match the specified criteria.\r\n\r\n";
constexpr const char* kBadSyntax =
    "\r\nThe syntax supplied for this command is not valid. Check help for the correct "
    "syntax.\r\n\r\n";

const std::string kCoreProgram = "C:\\Users\\Jo Doe\\AppData\\Roaming\\SorvanelleVPN\\mihomo.exe";
const std::string kAppProgram = "C:\\Program Files\\SorvanelleVPN\\SorvanelleVPN.exe";

Args delete_rule(const std::string& name) {
  return {"advfirewall", "firewall", "delete", "rule", "name=" + name};
}
Args add_rule(const std::string& name, const std::string& program) {
  return {"advfirewall",  "firewall",           "add",       "rule", "name=" + name, "dir=out",
          "action=allow", "program=" + program, "enable=yes"};
}
Args set_policy(const std::string& policy) {
  return {"advfirewall", "set", "allprofiles", "firewallpolicy", policy};
}

const std::vector<Args> kKillSwitchOn = {
    delete_rule("SorvanelleVPN-Allow-Core"),
    delete_rule("SorvanelleVPN-Allow-App"),
    add_rule("SorvanelleVPN-Allow-Core", kCoreProgram),
    add_rule("SorvanelleVPN-Allow-App", kAppProgram),
    set_policy("blockoutbound,blockinbound"),
};
const std::vector<Args> kKillSwitchOff = {
    set_policy("allowoutbound,blockinbound"),
    delete_rule("SorvanelleVPN-Allow-Core"),
    delete_rule("SorvanelleVPN-Allow-App"),
};

FirewallRule allow_rule(const std::string& name, const std::string& program) {
  return {
      {"name", name}, {"dir", "out"}, {"action", "allow"}, {"program", program}, {"enable", "yes"}};
}

std::map<std::string, FirewallPolicy> all_profiles(const FirewallPolicy& policy) {
  return {{"domain", policy}, {"private", policy}, {"public", policy}};
}

class NetshTest : public ::testing::Test {
 protected:
  platform::ToolOutput netsh(const Args& args) {
    auto output = runner_->run("netsh", args);
    EXPECT_TRUE(output) << output.error();
    return output ? *output : platform::ToolOutput{};
  }
  // Runs each call; returns the exit codes in order.
  std::vector<std::uint32_t> netsh_all(const std::vector<Args>& calls) {
    std::vector<std::uint32_t> codes;
    for (const Args& args : calls) codes.push_back(netsh(args).exit_code);
    return codes;
  }

  FakeTools tools_;
  std::unique_ptr<platform::ToolRunner> runner_ = tools_.runner();
};

TEST_F(NetshTest, KillSwitchOnThenOff) {
  // From a clean firewall the two deletions find nothing, which netsh reports
  // as a failure the caller ignores.
  EXPECT_EQ(netsh_all(kKillSwitchOn), (std::vector<std::uint32_t>{1, 1, 0, 0, 0}));
  auto state = tools_.firewall();
  EXPECT_EQ(state.profiles, all_profiles({"blockinbound", "blockoutbound"}));
  EXPECT_EQ(state.rules,
            (std::vector<FirewallRule>{allow_rule("SorvanelleVPN-Allow-Core", kCoreProgram),
                                       allow_rule("SorvanelleVPN-Allow-App", kAppProgram)}));

  // Applied again: the rules are replaced, not doubled.
  EXPECT_EQ(netsh_all(kKillSwitchOn), (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(tools_.firewall().rules, state.rules);

  EXPECT_EQ(netsh_all(kKillSwitchOff), (std::vector<std::uint32_t>{0, 0, 0}));
  state = tools_.firewall();
  EXPECT_EQ(state.profiles, all_profiles({"blockinbound", "allowoutbound"}));
  EXPECT_TRUE(state.rules.empty());
  EXPECT_EQ(tools_.calls().size(), kKillSwitchOn.size() * 2 + kKillSwitchOff.size());
}

TEST_F(NetshTest, RemovalClearsWhatACrashLeftAndKeepsOtherRules) {
  FirewallState left;
  left.profiles = all_profiles({"blockinbound", "blockoutbound"});
  const FirewallRule users_rule = {{"name", "Backup"}, {"dir", "in"}, {"action", "block"}};
  left.rules = {allow_rule("SorvanelleVPN-Allow-Core", kCoreProgram), users_rule,
                allow_rule("SorvanelleVPN-Allow-App", kAppProgram)};
  tools_.set_firewall(left);

  EXPECT_EQ(netsh_all(kKillSwitchOff), (std::vector<std::uint32_t>{0, 0, 0}));
  const auto state = tools_.firewall();
  EXPECT_EQ(state.profiles, all_profiles({"blockinbound", "allowoutbound"}));
  EXPECT_EQ(state.rules, std::vector<FirewallRule>{users_rule});
}

TEST_F(NetshTest, AnswersLikeWindows) {
  auto output = netsh(add_rule("A", kAppProgram));
  EXPECT_EQ(output.standard_output, kOk);
  output = netsh(set_policy("blockoutbound,blockinbound"));
  EXPECT_EQ(output.standard_output, kOk);
  EXPECT_EQ(output.standard_error, "");

  // Windows keeps rules of one name side by side; a deletion takes them all.
  netsh(add_rule("A", kCoreProgram));
  netsh(add_rule("B", kCoreProgram));
  EXPECT_EQ(tools_.firewall().rules_named("A").size(), 2u);
  output = netsh(delete_rule("A"));
  EXPECT_EQ(output.exit_code, 0u);
  EXPECT_EQ(output.standard_output, "\r\nDeleted 2 rule(s).\r\nOk.\r\n\r\n");
  EXPECT_EQ(tools_.firewall().rules, std::vector<FirewallRule>{allow_rule("B", kCoreProgram)});
}

TEST_F(NetshTest, DeleteThatMatchesNothingFailsAndChangesNothing) {
  netsh(add_rule("SorvanelleVPN-Allow-App", kAppProgram));
  const auto before = tools_.firewall();
  const struct {
    const char* name;
    Args args;
  } rows[] = {
      {"no rule of that name", delete_rule("SorvanelleVPN-Allow-Core")},
      {"a further field the rule lacks",
       {"advfirewall", "firewall", "delete", "rule", "name=SorvanelleVPN-Allow-App", "dir=in"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto output = netsh(row.args);
    EXPECT_EQ(output.exit_code, 1u);
    EXPECT_EQ(output.standard_output, kNoMatch);
    EXPECT_EQ(output.standard_error, "");
    EXPECT_EQ(tools_.firewall().rules, before.rules);
  }
}

TEST_F(NetshTest, ProfilePolicyForms) {
  const FirewallPolicy windows{"blockinbound", "allowoutbound"};
  const struct {
    const char* name;
    Args args;
    std::map<std::string, FirewallPolicy> profiles;
  } rows[] = {
      {"all profiles, inbound half first",
       {"advfirewall", "set", "allprofiles", "firewallpolicy", "allowinbound,blockoutbound"},
       all_profiles({"allowinbound", "blockoutbound"})},
      {"one profile",
       {"advfirewall", "set", "publicprofile", "firewallpolicy", "blockinbound,blockoutbound"},
       {{"domain", windows}, {"private", windows}, {"public", {"blockinbound", "blockoutbound"}}}},
      {"words in any letter case",
       {"AdvFirewall", "SET", "DomainProfile", "FirewallPolicy",
        "BlockInboundAlways,AllowOutbound"},
       {{"domain", {"blockinboundalways", "allowoutbound"}},
        {"private", windows},
        {"public", windows}}},
      {"notconfigured takes the side the other half leaves",
       {"advfirewall", "set", "privateprofile", "firewallpolicy", "blockoutbound,notconfigured"},
       {{"domain", windows}, {"private", {"notconfigured", "blockoutbound"}}, {"public", windows}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    tools_.set_firewall(FirewallState::windows_default());
    const auto output = netsh(row.args);
    EXPECT_EQ(output.exit_code, 0u);
    EXPECT_EQ(output.standard_output, kOk);
    EXPECT_EQ(tools_.firewall().profiles, row.profiles);
  }
}

TEST_F(NetshTest, MalformedCommandsAreRefusedAndChangeNothing) {
  const struct {
    const char* name;
    Args args;
  } rows[] = {
      {"two inbound halves", set_policy("blockinbound,allowinbound")},
      {"one half", set_policy("blockoutbound")},
      {"unknown half", set_policy("blockoutbound,blockeverything")},
      {"extra argument",
       {"advfirewall", "set", "allprofiles", "firewallpolicy", "allowoutbound,blockinbound", "x"}},
      {"rule without action", {"advfirewall", "firewall", "add", "rule", "name=R", "dir=out"}},
      {"rule with an unknown direction",
       {"advfirewall", "firewall", "add", "rule", "name=R", "dir=sideways", "action=allow"}},
      {"rule with a bare word",
       {"advfirewall", "firewall", "add", "rule", "name=R", "dir=out", "action=allow", "yes"}},
      {"rule with a field twice",
       {"advfirewall", "firewall", "add", "rule", "name=R", "dir=out", "action=allow", "dir=in"}},
      {"rule with enable neither yes nor no",
       {"advfirewall", "firewall", "add", "rule", "name=R", "dir=out", "action=allow", "enable=1"}},
      {"delete without a name", {"advfirewall", "firewall", "delete", "rule", "dir=out"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto output = netsh(row.args);
    EXPECT_EQ(output.exit_code, 1u);
    EXPECT_EQ(output.standard_output, kBadSyntax);
    const auto state = tools_.firewall();
    EXPECT_EQ(state.profiles, FirewallState::windows_default().profiles);
    EXPECT_TRUE(state.rules.empty());
  }
}

TEST_F(NetshTest, OtherFormsAreOnlyRecorded) {
  const std::vector<Args> calls = {
      {"interface", "ipv4", "show", "config"},
      {"advfirewall", "show", "allprofiles"},
      {"advfirewall", "set", "currentprofile", "firewallpolicy", "blockinbound,blockoutbound"},
      {"advfirewall", "firewall", "show", "rule", "name=all"},
      {},
  };
  for (const Args& args : calls) {
    const auto output = netsh(args);
    EXPECT_EQ(output.exit_code, 0u);
    EXPECT_EQ(output.standard_output, "");
  }
  EXPECT_EQ(tools_.firewall().profiles, FirewallState::windows_default().profiles);
  EXPECT_EQ(tools_.calls().size(), calls.size());
}

}  // namespace
}  // namespace sorvanelle::test
