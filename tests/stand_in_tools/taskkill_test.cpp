// taskkill ends processes only when the script says so; a held fake stands in
// for the process to end.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

using Args = std::vector<std::string>;

Args kill_tree(const std::string& pid) {
  return {"/PID", pid, "/T", "/F"};
}

TEST(FakeTaskkill, EndsAProcessOnlyWhenScripted) {
  FakeTools tools;
  tools.script("powershell", {.hold = true});
  auto runner = tools.runner();

  std::optional<platform::ToolOutput> held;
  // Joined also when an assertion returns early (the held tool ends by itself).
  std::jthread holder([&] {
    auto output = tools.runner()->run("powershell", {"-NoProfile"});
    if (output) held = *output;
  });
  const auto pid = tools.wait_until_held("powershell");
  ASSERT_TRUE(pid.has_value());
  const std::string pid_text = std::to_string(*pid);

  // Unscripted: recorded, answered with success, nothing ended.
  auto output = runner->run("taskkill", kill_tree(pid_text));
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_code, 0u);
  EXPECT_EQ(output->standard_output, "");

  tools.script("taskkill", {.end_processes = true});
  output = runner->run("taskkill", kill_tree(pid_text));
  ASSERT_TRUE(output) << output.error();
  holder.join();
  // Had the first call ended it, this one would have found no such process.
  EXPECT_EQ(output->exit_code, 0u);
  EXPECT_EQ(output->standard_output,
            "SUCCESS: The process with PID " + pid_text + " has been terminated.\r\n");
  ASSERT_TRUE(held.has_value());
  EXPECT_NE(held->exit_code, 0u);
  EXPECT_NE(held->exit_code, 124u) << "the held tool ran out its time instead";

  EXPECT_EQ(tools.calls_of("taskkill"),
            (std::vector<ToolCall>(2, ToolCall{"taskkill", kill_tree(pid_text)})));
}

TEST(FakeTaskkill, RefusesWhatIsNotOneLiveProcess) {
  // On POSIX 0 and -1 would address whole groups of processes, 1 is init.
  FakeTools tools;
  tools.script("taskkill", {.end_processes = true});
  auto runner = tools.runner();
  const struct {
    const char* name;
    Args args;
    std::uint32_t exit_code;
    std::string err;
  } rows[] = {
      {"no such process", kill_tree("2000000000"), 128,
       "ERROR: The process \"2000000000\" not found.\r\n"},
      {"zero", kill_tree("0"), 128, "ERROR: The process \"0\" not found.\r\n"},
      {"minus one", kill_tree("-1"), 128, "ERROR: The process \"-1\" not found.\r\n"},
      {"past 32 bits", kill_tree("4294967296"), 128,
       "ERROR: The process \"4294967296\" not found.\r\n"},
      {"with a blank", kill_tree(" 12"), 128, "ERROR: The process \" 12\" not found.\r\n"},
      {"image name",
       {"/IM", "mihomo.exe", "/F"},
       1,
       "ERROR: Invalid argument/option - '/IM'.\r\nType \"TASKKILL /?\" for usage.\r\n"},
      {"no process named",
       {"/T", "/F"},
       1,
       "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\r\n"
       "Type \"TASKKILL /?\" for usage.\r\n"},
      {"PID without a value",
       {"/F", "/PID"},
       1,
       "ERROR: Invalid syntax. Value expected for '/PID'.\r\nType \"TASKKILL /?\" for usage.\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto output = runner->run("taskkill", row.args);
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, row.exit_code);
    EXPECT_EQ(output->standard_output, "");
    EXPECT_EQ(output->standard_error, row.err);
  }
}

}  // namespace
}  // namespace sorvanelle::test
