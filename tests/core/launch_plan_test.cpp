// The launch plan: which files a start would use and what the page is warned of.

#include "core/launch_plan.h"

#include <gtest/gtest.h>

#include "app/system_app.h"
#include "base/path_text.h"
#include "core/core_paths.h"
#include "platform/elevation.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

using test::CommandHarness;
using test::write_whole_file;

constexpr const char* kNotBundled = "mihomo.exe is not bundled yet.";
constexpr const char* kNotPrepared = "runtime config is not prepared yet.";
constexpr const char* kTunChanges =
    "TUN runtime start changes network interfaces/routes and must be guarded by explicit user "
    "action.";
constexpr const char* kNeedsAdmin = "TUN mode requires running SorvanelleVPN as administrator.";

// The digest of "abc" (the standard SHA-256 test vector).
constexpr std::string_view kCoreDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class LaunchPlanTest : public ::testing::Test {
 protected:
  LaunchPlanTest()
      : masked_(mask_core_digest(kCoreDigest)),
        manifest_{CoreManifestEntry{"mihomo.exe", 3, masked_}} {}

  fs::path core_path() const { return h.resources.path() / "bin" / "mihomo.exe"; }
  void place_core() { write_whole_file(core_path(), "abc"); }
  void place_config(const std::string& mode) {
    write_whole_file(h.app_data_dir() / "core" / ("mihomo-" + mode + ".yaml"), "mode: rule\n");
  }
  CoreManifest manifest_view() const { return manifest_; }
  CoreLaunchPlan plan(std::string_view mode) { return start_preflight(h.app, mode, manifest_); }

  CommandHarness h;

 private:
  std::string masked_;
  CoreManifestEntry manifest_[1];
};

TEST_F(LaunchPlanTest, WarnsInOrderOfWhatIsMissing) {
  struct Case {
    const char* name;
    std::string mode;
    bool core;
    bool config;
    bool elevated;
    std::string normalized;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"proxy with nothing prepared",
       "proxy",
       false,
       false,
       false,
       "proxy",
       {kNotBundled, kNotPrepared}},
      {"proxy ready", "PROXY", true, true, false, "proxy", {}},
      {"proxy without a core", "proxy", false, true, true, "proxy", {kNotBundled}},
      {"proxy without a configuration", "Proxy", true, false, false, "proxy", {kNotPrepared}},
      {"tun ready and elevated", "tun", true, true, true, "tun", {kTunChanges}},
      {"tun ready, not elevated", "TUN", true, true, false, "tun", {kTunChanges, kNeedsAdmin}},
      {"unknown mode is tun", "socks", true, true, true, "tun", {kTunChanges}},
      {"tun with nothing prepared, not elevated",
       "",
       false,
       false,
       false,
       "tun",
       {kNotBundled, kNotPrepared, kTunChanges, kNeedsAdmin}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.elevated = c.elevated;
    fs::remove_all(core_path().parent_path());
    fs::remove_all(h.app_data_dir());
    if (c.core) place_core();
    if (c.config) place_config(c.normalized);

    CoreLaunchPlan expected;
    expected.mode = c.normalized;
    if (c.core) expected.binary_path = path_text(core_path());
    expected.config_path =
        path_text(h.app_data_dir() / "core" / ("mihomo-" + c.normalized + ".yaml"));
    expected.args = {"-f", expected.config_path};
    expected.config_exists = c.config;
    expected.can_start = c.core && c.config;
    expected.requires_elevation = c.normalized == "tun";
    expected.elevation_granted = c.elevated;
    expected.network_effect = true;
    expected.warnings = c.warnings;
    EXPECT_EQ(to_json(plan(c.mode)).dump(), to_json(expected).dump());
  }
}

TEST_F(LaunchPlanTest, ConfigurationOfTheOtherModeDoesNotCount) {
  place_core();
  place_config("tun");
  const auto proxy = plan("proxy");
  EXPECT_FALSE(proxy.config_exists);
  EXPECT_FALSE(proxy.can_start);
  EXPECT_EQ(proxy.warnings, std::vector<std::string>{kNotPrepared});
}

TEST_F(LaunchPlanTest, WithoutAppDataTheConfigurationLiesInTheTemporaryFolder) {
  place_core();
  h.app.roaming_app_data_dir = []() -> Result<fs::path, std::string> {
    return fail(std::string("no profile folder"));
  };
  const fs::path config = h.temp.path() / "SorvanelleVPN" / "core" / "mihomo-proxy.yaml";
  write_whole_file(config, "mode: rule\n");

  const auto launch = plan_core_launch(h.app, "proxy", manifest_view());
  EXPECT_EQ(launch.config, config);
  EXPECT_EQ(launch.binary, core_path());
  EXPECT_EQ(launch.plan.config_path, path_text(config));
  EXPECT_EQ(launch.plan.args, (std::vector<std::string>{"-f", path_text(config)}));
  EXPECT_TRUE(launch.plan.config_exists);
  EXPECT_TRUE(launch.plan.can_start);
  EXPECT_FALSE(core_dir(h.app)) << "the fallback is the plan's only";
}

TEST_F(LaunchPlanTest, RejectedCoreLeavesTheBinaryOut) {
  write_whole_file(core_path(), "abd");
  place_config("proxy");
  const auto launch = plan_core_launch(h.app, "proxy", manifest_view());
  EXPECT_EQ(launch.binary, std::nullopt);
  EXPECT_EQ(launch.plan.binary_path, std::nullopt);
  EXPECT_FALSE(launch.plan.can_start);
  EXPECT_EQ(launch.plan.warnings, std::vector<std::string>{kNotBundled});
}

// The real token query, as the program wires it. Wine runs every process
// elevated, so there the TUN plan carries no administrator warning.
TEST(LaunchPlanElevation, ComesFromTheProcessToken) {
  auto token = platform::process_is_elevated();
  ASSERT_TRUE(token) << token.error();
  CommandHarness h;
  App system;
  app::SystemServices services;
  app::use_system_services(system, services);
  h.app.is_elevated = system.is_elevated;

  const auto tun = start_preflight(h.app, "tun");
  EXPECT_EQ(tun.elevation_granted, *token);
  EXPECT_EQ(tun.warnings.back(), *token ? kTunChanges : kNeedsAdmin);
}

}  // namespace
}  // namespace sorvanelle
