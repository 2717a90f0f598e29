// Where the core's files live, with and without an application data folder.

#include "core/core_paths.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

using test::CommandHarness;

void lose_app_data(App& app) {
  app.roaming_app_data_dir = []() -> Result<fs::path, std::string> {
    return fail(std::string("no profile folder"));
  };
}

TEST(NormalizeCoreMode, OnlyProxyInAnyCaseIsProxy) {
  struct Case {
    std::string mode;
    std::string expected;
  };
  const Case cases[] = {
      {"proxy", "proxy"},
      {"PROXY", "proxy"},
      {"Proxy", "proxy"},
      {"pRoXy", "proxy"},
      {"", "tun"},
      {"tun", "tun"},
      {"TUN", "tun"},
      {"socks", "tun"},
      // Nothing is trimmed and only whole-text equality counts.
      {" proxy", "tun"},
      {"proxy\n", "tun"},
      {"prox", "tun"},
      {"proxyy", "tun"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode \"" + c.mode + "\"");
    EXPECT_EQ(normalize_core_mode(c.mode), c.expected);
  }
}

TEST(CoreDir, IsTheCoreFolderOfTheAppDataAndCreatesNothing) {
  CommandHarness h;
  auto dir = core_dir(h.app);
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, h.app_data_dir() / "core");
  EXPECT_FALSE(fs::exists(h.app_data_dir()));
}

TEST(CoreDir, FailsWithTheResolversText) {
  CommandHarness h;
  lose_app_data(h.app);
  auto dir = core_dir(h.app);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error(), "no profile folder");
}

TEST(CoreConfigPath, NamesTheModesFileInTheCoreFolderOrTheTemporaryOne) {
  struct Case {
    const char* mode;
    bool app_data;
    const char* file;
  };
  const Case cases[] = {
      {"proxy", true, "mihomo-proxy.yaml"},  {"tun", true, "mihomo-tun.yaml"},
      {"PROXY", true, "mihomo-proxy.yaml"},  {"socks", true, "mihomo-tun.yaml"},
      {"proxy", false, "mihomo-proxy.yaml"}, {"tun", false, "mihomo-tun.yaml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.app_data ? " with app data" : " without app data"));
    CommandHarness h;
    if (!c.app_data) lose_app_data(h.app);
    const fs::path folder =
        c.app_data ? h.app_data_dir() / "core" : h.temp.path() / "SorvanelleVPN" / "core";
    EXPECT_EQ(core_config_path(h.app, c.mode), folder / c.file);
    EXPECT_FALSE(fs::exists(folder)) << "nothing is created";
  }
}

TEST(RuntimeLogPath, CreatesTheLogsFolderUnderAppDataOrTheTemporaryFolder) {
  for (const bool app_data : {true, false}) {
    SCOPED_TRACE(app_data ? "with app data" : "without app data");
    CommandHarness h;
    if (!app_data) lose_app_data(h.app);
    const fs::path logs = (app_data ? h.app_data_dir() : h.temp.path() / "SorvanelleVPN") / "logs";
    EXPECT_EQ(planned_runtime_log_path(h.app), logs / "mihomo-current.log");
    EXPECT_FALSE(fs::exists(logs)) << "planning creates nothing";

    auto path = runtime_log_path(h.app);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, logs / "mihomo-current.log");
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_FALSE(fs::exists(*path)) << "the log file is the runtime's to create";
  }
}

TEST(RuntimeLogPath, FailsWithTheSystemsCauseWhenTheFolderCannotBeMade) {
  CommandHarness h;
  // A file where the logs folder belongs.
  test::write_whole_file(h.app_data_dir() / "logs", "not a folder");
  auto path = runtime_log_path(h.app);
  ASSERT_FALSE(path);
  EXPECT_FALSE(path.error().empty()) << "the system's cause is missing";
}

}  // namespace
}  // namespace sorvanelle
