// schtasks: the logon task as the autostart code creates and deletes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_tools.h"

namespace sorvanelle::test {
namespace {

using Args = std::vector<std::string>;

const std::string kTask = "SorvanelleVPN Autostart";
const std::string kAction = "\"C:\\Program Files\\SorvanelleVPN\\SorvanelleVPN.exe\"";
const Args kCreate = {"/create", "/tn",     kTask, "/tr",     kAction,
                      "/sc",     "onlogon", "/rl", "highest", "/f"};
const Args kDelete = {"/delete", "/tn", kTask, "/f"};
const ScheduledTask kLogonTask = {{"tr", kAction}, {"sc", "onlogon"}, {"rl", "highest"}};

class SchtasksTest : public ::testing::Test {
 protected:
  platform::ToolOutput schtasks(const Args& args) {
    auto output = runner_->run("schtasks", args);
    EXPECT_TRUE(output) << output.error();
    return output ? *output : platform::ToolOutput{};
  }

  FakeTools tools_;
  std::unique_ptr<platform::ToolRunner> runner_ = tools_.runner();
};

TEST_F(SchtasksTest, CreateTwiceLeavesOneTaskThenDeleteRemovesIt) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto output = schtasks(kCreate);
    EXPECT_EQ(output.exit_code, 0u);
    EXPECT_EQ(output.standard_output,
              "SUCCESS: The scheduled task \"SorvanelleVPN Autostart\" has successfully been "
              "created.\r\n");
    EXPECT_EQ(tools_.scheduled_tasks(),
              (std::map<std::string, ScheduledTask>{{kTask, kLogonTask}}));
  }

  auto output = schtasks(kDelete);
  EXPECT_EQ(output.exit_code, 0u);
  EXPECT_EQ(
      output.standard_output,
      "SUCCESS: The scheduled task \"SorvanelleVPN Autostart\" was successfully deleted.\r\n");
  EXPECT_TRUE(tools_.scheduled_tasks().empty());

  // Deleting a task that is not there fails; the autostart code ignores it.
  output = schtasks(kDelete);
  EXPECT_EQ(output.exit_code, 1u);
  EXPECT_EQ(output.standard_output, "");
  EXPECT_EQ(output.standard_error, "ERROR: The system cannot find the file specified.\r\n");
}

TEST_F(SchtasksTest, WithoutForceAnExistingTaskStays) {
  // Windows asks first; the empty standard input answers no.
  schtasks(kCreate);
  const Args other_action = {"/create", "/tn", kTask, "/tr", "other.exe", "/sc", "onlogon"};
  const Args plain_delete = {"/delete", "/tn", kTask};
  for (const Args& args : {other_action, plain_delete}) {
    SCOPED_TRACE(args[0]);
    const auto output = schtasks(args);
    EXPECT_EQ(output.exit_code, 1u);
    EXPECT_TRUE(output.standard_output.starts_with("WARNING: ")) << output.standard_output;
    EXPECT_EQ(tools_.scheduled_tasks(),
              (std::map<std::string, ScheduledTask>{{kTask, kLogonTask}}));
  }
}

TEST_F(SchtasksTest, MalformedCommandsAreRefused) {
  const struct {
    const char* name;
    Args args;
  } rows[] = {
      {"no schedule", {"/create", "/tn", kTask, "/tr", kAction}},
      {"no action", {"/create", "/tn", kTask, "/sc", "onlogon"}},
      {"option without its value", {"/create", "/sc", "onlogon", "/tr", kAction, "/tn"}},
      {"bare word", {"/create", "/tn", kTask, "/tr", kAction, "/sc", "onlogon", "highest"}},
      {"option twice", {"/create", "/tn", kTask, "/tn", kTask, "/tr", kAction, "/sc", "onlogon"}},
      {"delete without a name", {"/delete", "/f"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto output = schtasks(row.args);
    EXPECT_EQ(output.exit_code, 1u);
    EXPECT_TRUE(output.standard_error.starts_with("ERROR: ")) << output.standard_error;
    EXPECT_TRUE(tools_.scheduled_tasks().empty());
  }
}

}  // namespace
}  // namespace sorvanelle::test
