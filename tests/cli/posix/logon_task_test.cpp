// The command-line tool and the logon task, with the recording fakes of the
// Windows programs in place of the system's.

#include <gtest/gtest.h>

#include "platform/posix/scoped_environment.h"
#include "platform/tool_runner.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"
#include "support/test_paths.h"
#include "support/user_app_data_test.h"

namespace sorvanelle {
namespace {

class CliLogonTaskTest : public test::UserAppDataTest {
 protected:
  test::FakeTools tools;
  test::ScopedEnvironment environment;
};

// A task starting the tool itself would only print its usage at every logon:
// the settings are saved, and no task is created or removed.
TEST_F(CliLogonTaskTest, SavingSettingsNeverTouchesTheLogonTask) {
  environment.set("SORVANELLE_SYSTEM_TOOL_DIR", tools.folder().string());
  for (const char* autostart : {"true", "false"}) {
    SCOPED_TRACE(autostart);
    const std::string record =
        R"({"subscriptionUrl":null,"mode":"proxy","selectedHostId":null,"language":"en",)"
        R"("theme":null,"bypassRu":true,"customDirectDomains":[],"excludedApps":[],)"
        R"("developerMode":false,"autostart":)" +
        std::string(autostart) +
        R"(,"killSwitch":false,"dnsLeakProtection":false,"splitTunnelingMode":null,)"
        R"("tunStack":null})";
    auto saved = platform::run_program(test::cli_path(),
                                       {"save_settings", R"({"settings":)" + record + "}"});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->exit_code, 0u) << saved->standard_error;
    EXPECT_EQ(saved->standard_output, record + "\n");
    EXPECT_NE(test::read_whole_file(app_data_ / "settings.json")
                  .find("\"autostart\": " + std::string(autostart)),
              std::string::npos);
  }
  EXPECT_EQ(tools.calls_of("schtasks"), std::vector<test::ToolCall>{});
  EXPECT_TRUE(tools.scheduled_tasks().empty());
}

}  // namespace
}  // namespace sorvanelle
