/*
 * Checks apply_autostart and the is_autostart_launch command through a CommandHarness, whose
 * recorded schtasks lines are compared as text. Each test, and each pass of a loop, builds a fresh
 * harness, so calls and registry values do not carry over.
 */
#include "system/logon_task.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::CommandHarness;
using Lines = std::vector<std::string>;

const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(Autostart, CreatesOrDeletesTheLogonTaskAndDropsTheOlderValue) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    CommandHarness h;
    h.registry.add_key(kRunKey);
    h.registry.set(kRunKey, "SorvanelleVPN", test::text_value("C:\\old\\sorvanelle.exe"));
    h.registry.set(kRunKey, "Other", test::text_value("other.exe"));
    // The two paths differ so that the expected /tr argument proves the task starts the desktop
    // program and not the running executable.
    h.app.desktop_program = []() -> Result<std::filesystem::path, std::string> {
      return std::filesystem::path("C:\\Program Files\\SorvanelleVPN\\SorvanelleVPN.exe");
    };
    h.app.executable_path = []() -> Result<std::filesystem::path, std::string> {
      return std::filesystem::path("C:\\Program Files\\SorvanelleVPN\\sorvanelle-cli.exe");
    };
    EXPECT_TRUE(apply_autostart(h.app, enabled));
    EXPECT_EQ(h.registry.get(kRunKey, "SorvanelleVPN"), std::nullopt);
    EXPECT_TRUE(h.registry.get(kRunKey, "Other")) << "only our own value goes";
    // The /tr argument carries its own quotes around a path with spaces, and line() adds an outer
    // pair, hence the doubled quotes. Comparing the whole list also proves that schtasks ran
    // exactly once.
    EXPECT_EQ(h.tools.lines(),
              enabled ? Lines{"schtasks /create /tn \"SorvanelleVPN Autostart\" /tr "
                              "\"\"C:\\Program Files\\SorvanelleVPN\\SorvanelleVPN.exe\"\" /sc "
                              "onlogon /rl highest /f"}
                      : Lines{"schtasks /delete /tn \"SorvanelleVPN Autostart\" /f"});
  }
}

TEST(Autostart, OnlyAFailedCreationIsAnError) {
  CommandHarness h;
  // The tool runs but exits with 1; its standard error must reach the message unchanged, line
  // ending included.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return platform::ToolOutput{1, "", "ERROR: Access is denied.\r\n"};
      });
  auto created = apply_autostart(h.app, true);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "schtasks create failed: ERROR: Access is denied.\r\n");
  // The failing reply is still set, so this deletion exits with 1 too and yet counts as success.
  EXPECT_TRUE(apply_autostart(h.app, false)) << "a failed removal is fine";

  // An error in place of an output stands for a tool that could not be started, which has its own
  // message prefix.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return fail(std::string("The system cannot find the file specified"));
      });
  auto unstarted = apply_autostart(h.app, true);
  ASSERT_FALSE(unstarted);
  EXPECT_EQ(unstarted.error(),
            "failed to run schtasks create: The system cannot find the file specified");

  // The failing tool reply stays set, yet the expected error is the lookup's own text with no
  // schtasks prefix, so a failed lookup must end the call before its result can be hidden by the
  // tool's.
  h.app.desktop_program = []() -> Result<std::filesystem::path, std::string> {
    return fail(std::string("Access is denied"));
  };
  auto no_path = apply_autostart(h.app, true);
  ASSERT_FALSE(no_path);
  EXPECT_EQ(no_path.error(), "Access is denied");
}

// The command-line tool's handle: a task would start the tool, which only
// prints its usage, so the task is neither created nor removed.
TEST(Autostart, WithoutTheDesktopProgramTheTaskIsLeftAlone) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    CommandHarness h;
    // An empty function, unlike one that returns an error, means there is no desktop program at
    // all.
    h.app.desktop_program = nullptr;
    auto applied = apply_autostart(h.app, enabled);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "autostart needs the desktop program");
    EXPECT_EQ(h.tools.lines(), Lines{});
  }
}

// The flag counts even as the first argument, but only whole and in exact case, so "--autostart=1"
// does not match. An argument without a value (std::nullopt) must be passed over and still give
// the answer "false".
TEST(Autostart, LaunchFlagMatchesExactly) {
  struct Case {
    std::vector<std::optional<std::string>> arguments;
    bool launched;
  };
  const Case cases[] = {
      {{"sorvanelle.exe"}, false},
      {{"sorvanelle.exe", "--autostart"}, true},
      {{"--autostart"}, true},
      {{"sorvanelle.exe", "--AUTOSTART"}, false},
      {{"sorvanelle.exe", "--autostart=1"}, false},
      {{"sorvanelle.exe", std::nullopt, "x"}, false},
  };
  for (const auto& c : cases) {
    CommandHarness h;
    h.arguments = c.arguments;
    EXPECT_EQ(h.call("is_autostart_launch"), (test::Answer{true, c.launched ? "true" : "false"}));
  }
}

}  // namespace
}  // namespace sorvanelle
