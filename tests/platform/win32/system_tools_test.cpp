// The Windows side of running programs: the real system folder, and the rule
// that a program is never found through the current folder or drive.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tool_runner.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

TEST(SystemToolDir, HoldsTheSystemPrograms) {
  const fs::path folder = system_tool_dir();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(fs::is_regular_file(folder / "cmd.exe")) << folder;

  auto output = make_tool_runner(folder)->run("cmd", {"/c", "echo", "from", "cmd"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output, "from cmd\r\n");
  EXPECT_EQ(output->exit_code, 0u);
}

TEST(RunProgram, RefusesAPathWithoutADrive) {
  const fs::path program = test::stand_in_dir() / "echo-args.exe";
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  // "\folder\echo-args.exe" names the same file on whatever drive is current.
  const fs::path rooted = program.root_directory() / program.relative_path();
  auto output = run_program(rooted, {});
  ASSERT_FALSE(output) << rooted;
  EXPECT_FALSE(output.error().empty());
}

}  // namespace
}  // namespace sorvanelle::platform
