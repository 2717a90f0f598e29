/*
 * Checks the system folders, the program's own path and its arguments against the live machine and
 * process, with no fakes, so the expectations are limited to what holds on any machine that runs
 * the tests.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

TEST(SystemFolders, AreExistingAbsoluteFolders) {
  auto roaming = roaming_app_data_dir();
  ASSERT_TRUE(roaming) << roaming.error();
  const struct {
    const char* name;
    fs::path folder;
  } rows[] = {{"roaming_app_data_dir", *roaming}, {"temp_dir", temp_dir()}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.folder.is_absolute()) << row.folder;
    EXPECT_TRUE(fs::is_directory(row.folder)) << row.folder;
  }
}

TEST(RunningProcess, ExecutablePathNamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(path->is_absolute()) << *path;
  EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
  // stem() drops an ".exe" ending, so one name fits all platforms. Renaming the test program
  // breaks this check.
  EXPECT_EQ(path->stem(), "platform_tests");
}

TEST(RunningProcess, ArgumentsStartWithTheProgram) {
  const auto arguments = process_arguments();
  ASSERT_FALSE(arguments.empty());
  // Each argument is an optional, so it is checked before being dereferenced.
  ASSERT_TRUE(arguments[0].has_value());
  EXPECT_FALSE(arguments[0]->empty());
}

}  // namespace
}  // namespace sorvanelle::platform
