// cmd runs the diagnostic command chain with the fakes of its own folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

TEST(FakeCmd, RunsTheDiagnosticToolFromItsFolder) {
  const struct {
    std::string program;
    std::string argument;
  } rows[] = {{"ipconfig", "/all"}, {"route", "print"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program);
    FakeTools tools;
    const std::string text =
        "Windows IP Configuration\r\n\r\n   Host Name . . : Gr\xC3\xBC\xC3\x9F"
        "e\r\n";
    tools.script(row.program,
                 {.standard_output = text, .standard_error = "warn\r\n", .exit_code = 2});
    const std::string command = "chcp 65001 >nul && " + row.program + " " + row.argument;

    auto output = tools.runner()->run("cmd", {"/c", command});
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->standard_output, text);
    EXPECT_EQ(output->standard_error, "warn\r\n");
    EXPECT_EQ(output->exit_code, 2u);
    EXPECT_EQ(tools.calls(),
              (std::vector<ToolCall>{{"cmd", {"/c", command}}, {row.program, {row.argument}}}));
  }
}

TEST(FakeCmd, ChainRules) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    std::uint32_t exit_code;
    std::vector<std::string> tools_run;  // after cmd itself
  } rows[] = {
      {"chcp prints its code page unless sent to nul",
       {"/c", "chcp 65001"},
       "Active code page: 65001\r\n",
       "",
       0,
       {}},
      {"a failing step ends the chain",
       {"/c", "route print && ipconfig /all"},
       "",
       "",
       1,
       {"route"}},
      {"steps run in order, the last one's exit code is cmd's",
       {"/C", "ipconfig /all&&route print"},
       "",
       "",
       1,
       {"ipconfig", "route"}},
      {"a program not in the folder",
       {"/c", "chcp 65001 >nul && netstat -r"},
       "",
       "'netstat' is not recognized as an internal or external command,\r\n"
       "operable program or batch file.\r\n",
       1,
       {}},
      {"without /c nothing runs", {"ipconfig /all"}, "", "", 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeTools tools;
    tools.script("route", {.exit_code = 1});
    auto output = tools.runner()->run("cmd", row.args);
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->standard_output, row.out);
    EXPECT_EQ(output->standard_error, row.err);
    EXPECT_EQ(output->exit_code, row.exit_code);
    std::vector<std::string> run;
    for (const auto& call : tools.calls()) run.push_back(call.tool);
    std::vector<std::string> expected{"cmd"};
    expected.insert(expected.end(), row.tools_run.begin(), row.tools_run.end());
    EXPECT_EQ(run, expected);
  }
}

}  // namespace
}  // namespace sorvanelle::test
