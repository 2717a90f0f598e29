// get_core_launch_plan through sorvanelle-cli, with the real folders of the
// test environment.

#include <gtest/gtest.h>

#include "base/json_record.h"
#include "base/path_text.h"
#include "build_settings.h"
#include "core/launch_plan.h"
#include "platform/elevation.h"
#include "platform/paths.h"
#include "platform/tool_runner.h"
#include "support/command_harness.h"
#include "support/test_paths.h"
#include "support/user_app_data_test.h"

namespace sorvanelle {
namespace {

class LaunchPlanCliTest : public test::UserAppDataTest {};

// No core program lies beside the test build's programs, so the plan always
// says so first.
TEST_F(LaunchPlanCliTest, ProxyPlanWarnsOfWhatIsMissing) {
  // The plan reports whether the process is elevated, which depends on how the tests were started,
  // so the expected value is asked for and not fixed.
  auto elevated = platform::process_is_elevated();
  ASSERT_TRUE(elevated) << elevated.error();
  const auto config = app_data_ / "core" / "mihomo-proxy.yaml";

  // The unprepared pass has to come first: the file written in the second one stays in the folder.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "configuration prepared" : "nothing prepared");
    if (prepared) test::write_whole_file(config, "mode: rule\n");

    auto out =
        platform::run_program(test::cli_path(), {"get_core_launch_plan", R"({"mode":"proxy"})"});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->exit_code, 0u) << out->standard_error;
    ASSERT_FALSE(out->standard_output.empty());
    EXPECT_EQ(out->standard_output.back(), '\n');
    // Reading the answer back as a record shows that it has the right shape; the comparison below
    // then works on both records written out again.
    auto plan = parse_as<CoreLaunchPlan>(out->standard_output);
    ASSERT_TRUE(plan) << plan.error().text() << "\n" << out->standard_output;

    // Members not set here keep the record's defaults, and the comparison covers them too.
    CoreLaunchPlan expected;
    expected.mode = "proxy";
    expected.config_path = path_text(config);
    expected.args = {"-f", expected.config_path};
    expected.config_exists = prepared;
    expected.elevation_granted = *elevated;
    expected.warnings = {"mihomo.exe is not bundled yet."};
    // The order counts: the missing program is reported before the missing configuration.
    if (!prepared) expected.warnings.push_back("runtime config is not prepared yet.");
    EXPECT_EQ(to_json(*plan).dump(), to_json(expected).dump());
  }
}

}  // namespace
}  // namespace sorvanelle
