// get_core_launch_plan through the dispatcher, as the page calls it.

#include "commands/launch_plan_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/path_text.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;

std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump();
}

TEST(GetCoreLaunchPlanCommand, AnswersThePlanWithFieldsInOrder) {
  CommandHarness h;
  const std::string config = json_text(path_text(h.app_data_dir() / "core" / "mihomo-tun.yaml"));
  EXPECT_EQ(h.call("get_core_launch_plan", R"({"mode":"Tun"})"),
            (Answer{true, R"({"core":"mihomo","mode":"tun","binaryPath":null,"configPath":)" +
                              config + R"(,"args":["-f",)" + config +
                              R"(],"configExists":false,"canStart":false,)"
                              R"("requiresElevation":true,"elevationGranted":false,)"
                              R"("networkEffect":true,"warnings":["mihomo.exe is not bundled )"
                              R"(yet.","runtime config is not prepared yet.","TUN runtime )"
                              R"(start changes network interfaces/routes and must be guarded )"
                              R"(by explicit user action.","TUN mode requires running )"
                              R"(SorvanelleVPN as administrator."]})"}));
  EXPECT_FALSE(std::filesystem::exists(h.app_data_dir())) << "a plan creates nothing";
}

TEST(GetCoreLaunchPlanCommand, RejectsAModeThatIsNotText) {
  struct Case {
    const char* name;
    const char* payload;
    std::string error;
  };
  const Case cases[] = {
      {"no mode", "{}",
       "invalid args `mode` for command `get_core_launch_plan`: command get_core_launch_plan "
       "missing required key mode"},
      {"mode is a number", R"({"mode":1})",
       "invalid args `mode` for command `get_core_launch_plan`: invalid type: integer `1`, "
       "expected a string at line 1 column 9"},
      {"mode is null", R"({"mode":null})",
       "invalid args `mode` for command `get_core_launch_plan`: invalid type: null, expected a "
       "string at line 1 column 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    EXPECT_EQ(h.call("get_core_launch_plan", c.payload), (Answer{false, json_text(c.error)}));
  }
}

}  // namespace
}  // namespace sorvanelle
