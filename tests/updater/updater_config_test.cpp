#include "updater/updater_config.h"

#include <gtest/gtest.h>

#include "app/app_context.h"

namespace sorvanelle::updater {
namespace {

TEST(UpdaterConfig, ReadsTheApplicationContextSettings) {
  const app::AppContext context = app::build_app_context();
  auto config = updater_config_from_settings(context.updater, context.identity.version,
                                             {InstallMethod::ReplaceProgram, "/opt/app/app", {}});
  ASSERT_TRUE(config) << updater_error_text(config.error());
  EXPECT_EQ(config->endpoint.text(), "https://updates.sorvanelle.test/updater/latest.json");
  EXPECT_EQ(key_id_text(config->public_key.key_id), "8F115EAB8C1F7D70");
  EXPECT_EQ(config->current_version_text, "1.1.9");
  EXPECT_EQ(config->installer_arguments, std::vector<std::string>{"/S"});
  EXPECT_EQ(config->platform_key.substr(0, 6), "linux-");
}

TEST(UpdaterConfig, RefusesSettingsItCannotTrust) {
  const nlohmann::ordered_json good = app::build_app_context().updater;
  const auto with = [&](const char* key, nlohmann::ordered_json value) {
    nlohmann::ordered_json changed = good;
    changed[key] = std::move(value);
    return changed;
  };
  const struct {
    const char* name;
    nlohmann::ordered_json settings;
  } rows[] = {
      {"two endpoints",
       with("endpoints", {"https://a.test/latest.json", "https://b.test/latest.json"})},
      {"no endpoint", with("endpoints", nlohmann::ordered_json::array())},
      {"plain http endpoint",
       with("endpoints", {"http://updates.sorvanelle.test/updater/latest.json"})},
      {"key not base64", with("pubkey", "not base64!")},
      {"key of another kind", with("pubkey", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKYWJjZAo=")},
      {"unknown install mode", with("windows", {{"installMode", "basicUi"}})},
      {"not an object", nlohmann::ordered_json::array()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto config = updater_config_from_settings(row.settings, "1.1.9", {});
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind, UpdaterErrorKind::InvalidSettings);
  }
  auto bad_version = updater_config_from_settings(good, "1.1", {});
  ASSERT_FALSE(bad_version);
  EXPECT_EQ(bad_version.error().kind, UpdaterErrorKind::InvalidSettings);
}

}  // namespace
}  // namespace sorvanelle::updater
