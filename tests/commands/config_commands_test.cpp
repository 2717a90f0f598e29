/*
 * Drives the configuration commands through the command harness, with JSON arguments in and a JSON
 * answer out. It covers the exact texts for arguments that cannot be read, a preparation that ends
 * in a file below the application data folder, and two queries whose answers must not change with
 * the settings.
 */
#include "commands/config_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;

TEST(ConfigCommands, ArgumentsAreReadByTheRecordsRules) {
  struct Case {
    const char* name;
    const char* command;
    const char* payload;
    Answer answer;
  };
  // Columns count to where reading stopped: in {"mode":5} the 5 is character 9, and a missing
  // field is reported at the brace that closes the request. A request may also be an array that
  // fills the four fields by position. The deep nesting sits inside the rawConfig string, so the
  // arguments themselves are read without trouble and the column counts within that inner text.
  const Case cases[] = {
      {"mode as a number",
       "get_planned_core_config",
       R"({"mode":5})",
       {false,
        test::string_answer("invalid args `mode` for command `get_planned_core_config`: invalid "
                            "type: integer `5`, expected a string at line 1 column 9")}},
      {"request without rawConfig",
       "prepare_core_config",
       R"({"request":{"mode":"tun","hostId":"a","hostName":"A"}})",
       {false,
        test::string_answer("invalid args `request` for command `prepare_core_config`: missing "
                            "field `rawConfig` at line 1 column 53")}},
      {"request as a short array",
       "prepare_core_config",
       R"({"request":["tun","a"]})",
       {false,
        test::string_answer("invalid args `request` for command `prepare_core_config`: invalid "
                            "length 2, expected struct PrepareCoreConfigRequest with 4 elements at "
                            "line 1 column 22")}},
      {"raw configuration rejected",
       "prepare_core_config",
       R"({"request":["tun","a","A","vless://id@host.test:443"]})",
       {false, test::string_answer("invalid VLESS URI: missing query")}},
      {"deeply nested JSON",
       "prepare_core_config",
       R"({"request":["tun","a","A","{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["]})",
       {false,
        test::string_answer("invalid JSON config: recursion limit exceeded at line 1 column 133")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    EXPECT_EQ(h.call(c.command, c.payload), c.answer);
  }
}

TEST(ConfigCommands, PrepareThroughTheDispatcher) {
  CommandHarness h;
  // The unknown member "extra" is ignored and does not make the request fail.
  const Answer answer = h.call(
      "prepare_core_config",
      R"({"request":{"mode":"proxy","hostId":"h1","hostName":"Host","rawConfig":"trojan://pw@host.test:443#Name","extra":1}})");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_NE(answer.json.find(R"("mode":"proxy","hostId":"h1","hostName":"Host")"),
            std::string::npos);
  // The file is named after the mode, so preparing tun would leave this one alone.
  EXPECT_TRUE(std::filesystem::exists(h.app_data_dir() / "core" / "mihomo-proxy.yaml"));
}

TEST(ConfigCommands, PlansAndProbeDependOnNothing) {
  CommandHarness h;
  // Both answers are taken before a settings file exists and compared with those given after one
  // is written.
  const Answer probe = h.call("run_security_probe");
  const Answer plan = h.call("get_planned_core_config", R"({"mode":"Proxy"})");
  test::write_whole_file(h.settings_path(), R"({"killSwitch":true})");
  EXPECT_EQ(h.call("run_security_probe"), probe);
  // The mode is read without regard to case and reported in lower case, so "Proxy" and "PROXY"
  // give the same plan.
  EXPECT_EQ(h.call("get_planned_core_config", R"({"mode":"PROXY"})"), plan);
  EXPECT_NE(plan.json.find("\"mode\":\"proxy\""), std::string::npos);
}

}  // namespace
}  // namespace sorvanelle
