// Scripted runs: the output and exit code a test gives a tool, chosen by the
// call's leading arguments.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

struct Rule {
  std::string tool;
  ScriptedRun run;
};

TEST(FakeToolScript, ChoosesTheRuleThatLeadsTheCall) {
  const std::string csv =
      "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
      "\"Gr\xC3\xBC\xC3\x9F"
      "e.exe\",\"42\",\"Console\",\"1\",\"1,024 K\"";  // no line end at the end
  const struct {
    const char* name;
    std::vector<Rule> rules;
    std::string tool;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    std::uint32_t exit_code;
  } rows[] = {
      {"a rule without args applies to every call, bytes unchanged",
       {{"tasklist", {.standard_output = csv}}},
       "tasklist",
       {"/FO", "CSV", "/NH"},
       csv,
       "",
       0},
      {"standard error and exit code",
       {{"powershell",
         {.standard_output = "partial\n", .standard_error = "boom\r\n", .exit_code = 1}}},
       "powershell",
       {"-NoProfile"},
       "partial\n",
       "boom\r\n",
       1},
      {"leading args pick a rule; an earlier rule that does not lead is passed over",
       {{"netsh", {.leading_args = {"advfirewall", "firewall"}, .standard_output = "firewall"}},
        {"netsh",
         {.leading_args = {"advfirewall", "set"}, .standard_error = "denied", .exit_code = 5}},
        {"netsh", {.standard_output = "any"}}},
       "netsh",
       {"advfirewall", "set", "allprofiles", "firewallpolicy", "x"},
       "",
       "denied",
       5},
      {"the first rule that leads wins",
       {{"route", {.standard_output = "first"}}, {"route", {.standard_output = "second"}}},
       "route",
       {"print"},
       "first",
       "",
       0},
      {"leading args compare whole arguments, not prefixes of them",
       {{"ipconfig", {.leading_args = {"/al"}, .exit_code = 3}}},
       "ipconfig",
       {"/all"},
       "",
       "",
       0},
      {"more leading args than the call has do not lead it",
       {{"ipconfig", {.leading_args = {"/all", "/x"}, .exit_code = 3}}},
       "ipconfig",
       {"/all"},
       "",
       "",
       0},
      {"a rule for another tool does not apply",
       {{"ipconfig", {.standard_output = "ipconfig", .exit_code = 2}}},
       "route",
       {"print"},
       "",
       "",
       0},
      {"without a rule that leads, netsh does its own work",
       {{"netsh", {.leading_args = {"advfirewall", "set"}, .exit_code = 5}}},
       "netsh",
       {"advfirewall", "firewall", "delete", "rule", "name=Missing"},
       "\r\nNo rules match the specified criteria.\r\n\r\n",
       "",
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeTools tools;
    for (const auto& rule : row.rules) tools.script(rule.tool, rule.run);
    auto output = tools.runner()->run(row.tool, row.args);
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->standard_output, row.out);
    EXPECT_EQ(output->standard_error, row.err);
    EXPECT_EQ(output->exit_code, row.exit_code);
    EXPECT_EQ(tools.calls(), (std::vector<ToolCall>{{row.tool, row.args}}));
  }
}

TEST(FakeToolScript, ScriptedNetshChangesNoFirewallState) {
  // How a run without administrator rights looks: every netsh call fails.
  FakeTools tools;
  tools.script("netsh", {.standard_output = "The requested operation requires elevation.\r\n",
                         .exit_code = 1});
  auto runner = tools.runner();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"advfirewall", "firewall", "add", "rule", "name=R", "dir=out",
                                 "action=allow"},
        {"advfirewall", "set", "allprofiles", "firewallpolicy", "blockoutbound,blockinbound"}}) {
    auto output = runner->run("netsh", args);
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, 1u);
  }
  const auto state = tools.firewall();
  EXPECT_EQ(state.profiles, FirewallState::windows_default().profiles);
  EXPECT_TRUE(state.rules.empty());
}

TEST(FakeToolScript, BrokenScriptFailsTheRunLoudly) {
  // A misspelt key must not quietly leave the tool's default in place.
  const struct {
    const char* name;
    std::string script;
  } rows[] = {
      {"not JSON", "{\"tasklist\": "},
      {"unknown key", R"({"tasklist": {"exit_code": 1}})"},
      {"unknown key in a later rule", R"({"tasklist": [{"stdout": "x"}, {"stdot": "y"}]})"},
      {"wrong type", R"({"tasklist": {"exit": "1"}})"},
      {"kill for a tool other than taskkill", R"({"tasklist": {"kill": true}})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeTools tools;
    ASSERT_TRUE(platform::write_file_atomic(tools.folder() / "tools-script.json", row.script));
    auto output = tools.runner()->run("tasklist", {"/FO", "CSV", "/NH"});
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, 125u);
    EXPECT_NE(output->standard_error.find("stand-in tasklist: "), std::string::npos)
        << output->standard_error;
    // Recorded all the same: the call happened.
    EXPECT_EQ(tools.calls().size(), 1u);
  }
}

}  // namespace
}  // namespace sorvanelle::test
