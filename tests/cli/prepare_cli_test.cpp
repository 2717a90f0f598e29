// prepare_core_config through the command-line tool writes the same document
// on every platform: the file below is the one both builds must produce.

#include <gtest/gtest.h>

#include <regex>

#include "build_settings.h"
#include "platform/paths.h"
#include "platform/tool_runner.h"
#include "support/command_harness.h"
#include "support/test_paths.h"
#include "support/user_app_data_test.h"

namespace sorvanelle {
namespace {

class PrepareCliTest : public test::UserAppDataTest {};

TEST_F(PrepareCliTest, WritesTheSameDocumentOnEveryPlatform) {
  // The settings have to be on disk before the tool starts, as it runs in its own process. Only
  // four members are given, so the rest are left to the tool.
  test::write_whole_file(
      app_data_ / "settings.json",
      R"({"excludedApps":["Telegram.exe"],"customDirectDomains":["domain:corp.test"],)"
      R"("tunStack":"gvisor","bypassRu":false})");
  const std::string request =
      R"({"request":{"mode":"tun","hostId":"nl-1","hostName":"NL","rawConfig":)"
      R"("vless://0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@nl.example.test:443?security=reality&pbk=cGJr&sid=01&type=grpc&serviceName=svc&sni=www.example.test&fp=chrome#NL"}})";
  auto out = platform::run_program(test::cli_path(), {"prepare_core_config", request});
  ASSERT_TRUE(out) << out.error();
  // Without a successful run there is no document to read, so the test stops here.
  ASSERT_EQ(out->exit_code, 0u) << out->standard_error;

  std::string document = test::read_whole_file(app_data_ / "core" / "mihomo-tun.yaml");
  // The secret differs from run to run, so its 36 characters are replaced by the word the fixture
  // holds. A secret of another shape would not match the pattern and would fail the comparison.
  document =
      std::regex_replace(document, std::regex("secret: \"[0-9a-f-]{36}\""), "secret: \"SECRET\"");
  EXPECT_EQ(document,
            test::read_whole_file(test::fixture_dir() / "config" / "prepare-cli-tun.yaml"));
}

}  // namespace
}  // namespace sorvanelle
