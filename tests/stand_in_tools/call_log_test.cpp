// The call log: every fake records its own name and the arguments exactly as
// the tool runner passed them, the record a test checks command lines against.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

// What Windows' quoting rules and a JSON log could each get wrong.
const std::vector<std::string> kAwkwardArgs = {
    "plain",
    "with space",
    "",
    "say \"hi\"",
    "name=SorvanelleVPN-Allow-Core",
    "program=C:\\Program Files\\Sorvanelle VPN\\mihomo.exe",
    "trailing\\",
    "\"C:\\Program Files\\app.exe\"",
    "blockoutbound,blockinbound",
    "a && b >nul",
    "\n                $routes = Get-NetRoute |\n    \"routes:`n$routes\"\n            ",
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC",
};

TEST(FakeToolCallLog, RecordsEveryToolAndItsArgumentsIntact) {
  FakeTools tools;
  auto runner = tools.runner();
  const std::vector<std::string> names = {"netsh", "taskkill", "tasklist", "schtasks",
                                          "cmd",   "ipconfig", "route",    "powershell"};
  std::vector<ToolCall> expected;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Forms no fake acts on: each only records the call.
    auto output = runner->run(name, kAwkwardArgs);
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, 0u);
    EXPECT_EQ(output->standard_output, "");
    EXPECT_EQ(output->standard_error, "");
    expected.push_back({name, kAwkwardArgs});
  }
  // One call with no arguments at all, which must not read as one empty one.
  ASSERT_TRUE(runner->run("tasklist", {}));
  expected.push_back({"tasklist", {}});

  EXPECT_EQ(tools.calls(), expected);
  EXPECT_EQ(tools.calls_of("tasklist"),
            (std::vector<ToolCall>{{"tasklist", kAwkwardArgs}, {"tasklist", {}}}));
}

TEST(FakeToolCallLog, EachFolderKeepsItsOwnLog) {
  FakeTools first;
  FakeTools second;
  ASSERT_TRUE(first.runner()->run("route", {"print"}));
  EXPECT_EQ(first.calls(), (std::vector<ToolCall>{{"route", {"print"}}}));
  EXPECT_TRUE(second.calls().empty());
}

}  // namespace
}  // namespace sorvanelle::test
