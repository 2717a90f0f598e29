/*
 * Runs small shell scripts and system programs through run_program and checks what a POSIX caller
 * gets back: exit codes, start errors, inherited descriptors and captured output. The fixture
 * writes scripts into a scratch folder. The last test needs no fixture: it sets an environment
 * variable through ScopedEnvironment and asks system_tool_dir for the folder.
 */
#include "platform/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/scoped_environment.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a fresh fixture for each test, so scripts of one test are not seen by another.
class PosixRunProgram : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement. That matters before the script is
  // run, as Linux refuses to execute a file still open for writing. The default permissions
  // include write, so a loop can reuse a name.
  fs::path script(const std::string& name, const std::string& body,
                  fs::perms perms = fs::perms::owner_all) {
    const fs::path path = scratch_.path() / name;
    std::ofstream(path, std::ios::binary) << body;
    fs::permissions(path, perms);
    return path;
  }

  test::ScratchDir scratch_{"sorvanelle-run"};
};

TEST_F(PosixRunProgram, ExitCodeOfAKilledProgramIs128PlusTheSignal) {
  const struct {
    const char* body;
    std::uint32_t exit_code;
  } rows[] = {
      {"#!/bin/sh\nexit 7\n", 7},
      {"#!/bin/sh\nkill -KILL $$\n", 128 + 9},
      {"#!/bin/sh\nkill -TERM $$\n", 128 + 15},
  };
  // $$ is the shell's own process id, so the started program itself dies by the signal: KILL is 9
  // and gives 137, TERM is 15 and gives 143.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    auto output = run_program(script("tool", row.body), {});
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, row.exit_code);
  }
}

TEST_F(PosixRunProgram, ProgramThatCannotStartFailsWithTheSystemText) {
  fs::create_directory(scratch_.path() / "folder");
  const struct {
    const char* name;
    fs::path program;
    std::string text;
  } rows[] = {
      {"missing", scratch_.path() / "absent", "No such file or directory"},
      {"not executable", script("plain", "#!/bin/sh\n", fs::perms::owner_read),
       "Permission denied"},
      {"not a program", script("garbage", "just text\n"), "Exec format error"},
      {"a folder", scratch_.path() / "folder", "Permission denied"},
  };
  // A start failure must come back as an error, not as an exit code. The "garbage" script is
  // executable but has no #! line; a start that fell back to /bin/sh, as execvp does, would run it
  // instead of reporting the format error.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto output = run_program(row.program, {});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), row.text);
  }
}

TEST_F(PosixRunProgram, ProgramGetsEmptyInputAndNoOtherDescriptorOfOurs) {
  // Opened without close-on-exec, as a library might; the program must not get it.
  std::FILE* leaked = std::fopen((scratch_.path() / "leak").c_str(), "w");
  ASSERT_NE(leaked, nullptr);
  // /proc/self names the process that looks at it, so both programs report on their own
  // descriptors. The file stays open across both runs and is closed before the assertions, which
  // may leave the test early.
  auto listing = run_program("/bin/ls", {"/proc/self/fd"});
  auto input = run_program("/bin/readlink", {"/proc/self/fd/0"});
  std::fclose(leaked);

  ASSERT_TRUE(listing) << listing.error();
  // Descriptor 3 is the folder ls opened to list itself.
  EXPECT_EQ(listing->standard_output, "0\n1\n2\n3\n");
  ASSERT_TRUE(input) << input.error();
  EXPECT_EQ(input->standard_output, "/dev/null\n");
}

TEST_F(PosixRunProgram, LargeOutputOnBothStreamsIsReadWhileTheProgramRuns) {
  // Error output first: reading the streams one after the other would stall.
  const fs::path tool = script("chatty",
                               "#!/bin/sh\n"
                               "head -c 1000000 /dev/zero | tr '\\0' e >&2\n"
                               "head -c 2000000 /dev/zero | tr '\\0' o\n");
  auto output = run_program(tool, {});
  ASSERT_TRUE(output) << output.error();
  // Whole strings are compared, so lost, repeated or mixed-up bytes fail as well as a wrong
  // length.
  EXPECT_EQ(output->standard_error, std::string(1000000, 'e'));
  EXPECT_EQ(output->standard_output, std::string(2000000, 'o'));
  EXPECT_EQ(output->exit_code, 0u);
}

TEST(PosixSystemToolDir, IsTheStandInFolderWhenNamed) {
  const struct {
    std::optional<std::string> variable;
    std::string expected;
  } rows[] = {{"/opt/tools", "/opt/tools"},
              {"", "/usr/lib/sorvanelle/system-tools"},
              {std::nullopt, "/usr/lib/sorvanelle/system-tools"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variable.value_or("(unset)"));
    // Made inside the loop, so one row's value is put back before the next row starts. An empty
    // variable must give the same default folder as an unset one.
    test::ScopedEnvironment environment;
    environment.set("SORVANELLE_SYSTEM_TOOL_DIR", row.variable);
    EXPECT_EQ(system_tool_dir().string(), row.expected);
  }
}

}  // namespace
}  // namespace sorvanelle::platform
