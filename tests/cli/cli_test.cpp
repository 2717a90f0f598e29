// The command-line tool, run as its own process the way developers and
// scripts run it.

#include <gtest/gtest.h>

#include "build_settings.h"
#include "platform/paths.h"
#include "platform/tool_runner.h"
#include "support/command_harness.h"
#include "support/test_paths.h"
#include "support/user_app_data_test.h"

namespace sorvanelle {
namespace {

class CliTest : public test::UserAppDataTest {
 protected:
  // Runs the tool to its end and hands back what it printed. A tool that cannot be started is
  // recorded as a failure and gives an empty output, so the calling test goes on to its own
  // checks.
  platform::ToolOutput run(const std::vector<std::string>& args) {
    auto output = platform::run_program(test::cli_path(), args);
    EXPECT_TRUE(output) << output.error();
    return output ? *output : platform::ToolOutput{};
  }
};

TEST_F(CliTest, GetSettingsWithoutAFilePrintsTheDefaultsAndCreatesNothing) {
  const auto out = run({"get_settings", "{}"});
  EXPECT_EQ(out.exit_code, 0u) << out.standard_error;
  // The whole line is compared, so the order of the members, the nulls and the closing line break
  // are all fixed here.
  EXPECT_EQ(out.standard_output,
            R"({"subscriptionUrl":null,"mode":"tun","selectedHostId":null,"language":"ru",)"
            R"("theme":"system","bypassRu":true,"customDirectDomains":[],"excludedApps":[],)"
            R"("developerMode":false,"autostart":true,"killSwitch":false,)"
            R"("dnsLeakProtection":false,"splitTunnelingMode":"blacklist","tunStack":"system"})"
            "\n");
  // Reading must not even create the folder, let alone a settings file in it.
  EXPECT_FALSE(std::filesystem::exists(app_data_));
}

TEST_F(CliTest, SaveThenGetRoundTripsThroughTheFile) {
  // The members stand in the order the tool prints them, since the answers are compared as text.
  // The nulls matter: theme, autostart and splitTunnelingMode have defaults other than null, which
  // must not replace a saved null.
  const std::string record =
      R"({"subscriptionUrl":null,"mode":"proxy","selectedHostId":"nl-1","language":"en",)"
      R"("theme":null,"bypassRu":true,"customDirectDomains":["intranet.test"],)"
      R"("excludedApps":[],"developerMode":false,"autostart":null,"killSwitch":false,)"
      R"("dnsLeakProtection":true,"splitTunnelingMode":null,"tunStack":"mixed"})";
  const auto saved = run({"save_settings", R"({"settings":)" + record + "}"});
  EXPECT_EQ(saved.exit_code, 0u) << saved.standard_error;
  EXPECT_EQ(saved.standard_output, record + "\n");

  // Another process answers here, so the record can only come from the file. The payload is left
  // out, which get_settings accepts.
  const auto loaded = run({"get_settings"});
  EXPECT_EQ(loaded.standard_output, record + "\n");
  const std::string file = test::read_whole_file(app_data_ / "settings.json");
  // The file is indented by two spaces while standard output is compact. The 28 characters are the
  // brace, the line break and the first member with its comma.
  EXPECT_EQ(file.substr(0, 28), "{\n  \"subscriptionUrl\": null,");
  EXPECT_EQ(file.back(), '}');
}

TEST_F(CliTest, ErrorsGoToStandardErrorWithExitStatusOne) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::uint32_t status;
    std::string error;
  };
  // Status 1 is a command that failed, status 2 a command line that could not be used. Column 14
  // is the closing bracket of the empty array in {"settings":[]}.
  const Case cases[] = {
      {"unknown command", {"get_app_status_x", "{}"}, 1, "Command get_app_status_x not found\n"},
      {"invalid argument",
       {"save_settings", R"({"settings":[]})"},
       1,
       "invalid args `settings` for command `save_settings`: invalid length 0, expected struct "
       "AppSettings with 14 elements at line 1 column 14\n"},
      // Both belong to the desktop program; the tool started again without
      // arguments would only print its usage.
      {"restart as admin", {"restart_as_admin"}, 1, "restart_as_admin needs the desktop program\n"},
      {"restart", {"restart_app"}, 1, "restart_app needs the desktop program\n"},
      {"arguments that are not JSON", {"get_settings", "{"}, 2, ""},
      {"no command", {}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(c.args);
    EXPECT_EQ(out.exit_code, c.status);
    EXPECT_EQ(out.standard_output, "");
    // An empty expected error means that the wording is left open, but something must be printed.
    if (!c.error.empty()) {
      EXPECT_EQ(out.standard_error, c.error);
    } else {
      EXPECT_FALSE(out.standard_error.empty());
    }
  }
}

}  // namespace
}  // namespace sorvanelle
