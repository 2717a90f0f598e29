/*
 * Checks how the POSIX path functions turn environment variables into folders, and how
 * process_arguments reports the command line of the running program. The folder tests set the
 * variables through a ScopedEnvironment made anew for each row. The argument test starts this same
 * program again with a filter that selects only the probe test, which compares what it received
 * and skips itself in an ordinary run.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/scoped_environment.h"
#include "platform/tool_runner.h"

namespace sorvanelle::platform {
namespace {

// Stands for a variable that is absent, which the rows keep apart from one set to an empty string.
const std::optional<std::string> kUnset;

TEST(PosixRoamingAppDataDir, FollowsTheBaseDirectoryConvention) {
  const struct {
    const char* name;
    std::optional<std::string> xdg_config_home, home;
    std::string expected;  // the folder, or the error text
  } rows[] = {
      {"config home set", "/cfg/home", "/home/u", "/cfg/home"},
      {"config home empty", "", "/home/u", "/home/u/.config"},
      {"config home relative", "cfg", "/home/u", "/home/u/.config"},
      {"config home unset", kUnset, "/home/u", "/home/u/.config"},
      {"config home alone", "/cfg", kUnset, "/cfg"},
      {"nothing set", kUnset, kUnset,
       "neither XDG_CONFIG_HOME nor HOME is set to an absolute folder"},
      {"home relative", kUnset, "home/u",
       "neither XDG_CONFIG_HOME nor HOME is set to an absolute folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", row.xdg_config_home);
    environment.set("HOME", row.home);
    auto folder = roaming_app_data_dir();
    // Folder and error text share one column, so a row that expects an error also fails when some
    // folder comes back.
    EXPECT_EQ(folder ? folder->string() : folder.error(), row.expected);
  }
}

TEST(PosixTempDir, UsesAnAbsoluteTmpdirElseTmp) {
  const struct {
    std::optional<std::string> tmpdir;
    std::string expected;
  } rows[] = {
      {"/var/scratch", "/var/scratch"}, {"scratch", "/tmp"}, {"", "/tmp"}, {kUnset, "/tmp"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tmpdir.value_or("(unset)"));
    test::ScopedEnvironment environment;
    environment.set("TMPDIR", row.tmpdir);
    EXPECT_EQ(temp_dir().string(), row.expected);
  }
}

// The test program runs itself again with the arguments below; its copy runs
// only the test after this one, which checks what process_arguments saw.
constexpr const char* kProbeFlag = "--sorvanelle-argument-probe";
// The byte FF never occurs in UTF-8, and C3 alone starts a two-byte character that is cut off. The
// valid "last" behind them shows that a bad argument does not shift or end the list. The expected
// values in the probe have to be kept in step with this list.
const std::vector<std::string> kProbeArguments = {"",        "two words", "caf\xC3\xA9",
                                                  "bad\xFF", "\xC3",      "last"};

TEST(PosixProcessArguments, InvalidUtf8ArgumentIsMissingAndTheRestIsIntact) {
  auto self = executable_path();
  ASSERT_TRUE(self) << self.error();
  std::vector<std::string> args = {"--gtest_filter=PosixProcessArgumentsProbe.*", kProbeFlag};
  args.insert(args.end(), kProbeArguments.begin(), kProbeArguments.end());
  auto output = run_program(*self, args);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_code, 0u) << output->standard_output;
  // A filter matching nothing would also exit 0.
  EXPECT_NE(output->standard_output.find("[  PASSED  ] 1 test."), std::string::npos)
      << output->standard_output;
}

TEST(PosixProcessArgumentsProbe, SeesTheArgumentsItWasStartedWith) {
  const auto arguments = process_arguments();
  const auto flag =
      std::find(arguments.begin(), arguments.end(), std::optional<std::string>(kProbeFlag));
  if (flag == arguments.end()) GTEST_SKIP() << "runs only when started by the test above";

  const std::vector<std::optional<std::string>> expected = {
      "", "two words", "caf\xC3\xA9", std::nullopt, std::nullopt, "last"};
  // Starting behind the flag leaves out the program path and the gtest filter. Each invalid
  // argument keeps its place as nullopt, so six arguments give six entries.
  EXPECT_EQ(std::vector<std::optional<std::string>>(flag + 1, arguments.end()), expected);
  auto self = executable_path();
  ASSERT_TRUE(self);
  EXPECT_EQ(arguments.front(), self->string());
}

}  // namespace
}  // namespace sorvanelle::platform
