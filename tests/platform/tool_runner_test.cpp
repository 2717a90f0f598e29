#include "platform/tool_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

// echo-args carries ".exe" on Windows only; the test finds whichever was built.
fs::path echo_args() {
  for (const char* name : {"echo-args.exe", "echo-args"}) {
    if (fs::is_regular_file(test::stand_in_dir() / name)) return test::stand_in_dir() / name;
  }
  return test::stand_in_dir() / "echo-args";
}

TEST(RunProgram, PassesEveryArgumentIntact) {
  // Each row: the argument, and the JSON string echo-args prints for it.
  const struct {
    std::string argument;
    std::string printed;
  } rows[] = {
      {"plain", R"("plain")"},
      {"with space", R"("with space")"},
      {"tab\there", R"("tab\there")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"\"", R"("\"")"},
      {"trailing\\", R"("trailing\\")"},
      {"C:\\Program Files\\", R"("C:\\Program Files\\")"},
      {"two\\\\", R"("two\\\\")"},
      {"back\\\"quote", R"("back\\\"quote")"},
      {"in\\\\side a\\b", R"("in\\\\side a\\b")"},
      {"--flag=a b", R"("--flag=a b")"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89",
       "\"Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89\""},
      {"last", R"("last")"},
  };
  std::vector<std::string> args;
  std::string expected;
  for (const auto& row : rows) {
    args.push_back(row.argument);
    expected += row.printed + "\n";
  }
  expected += "stdin-bytes: 0\n";

  auto output = run_program(echo_args(), args);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output, expected);
  EXPECT_EQ(output->standard_error, "stderr-line\n");
  EXPECT_EQ(output->exit_code, 0u);
}

TEST(RunProgram, ReportsTheExitCode) {
  auto output = run_program(echo_args(), {"--exit=3"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_code, 3u);
  EXPECT_EQ(output->standard_output, "\"--exit=3\"\nstdin-bytes: 0\n");
}

TEST(RunProgram, ChattyProgramDoesNotStall) {
  // Far more output than a pipe buffers: reading only after the program ends
  // would wait for ever.
  const std::vector<std::string> args(500, std::string(60, 'x'));
  auto output = run_program(echo_args(), args);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output.size(), 500 * 63 + std::string("stdin-bytes: 0\n").size());
}

TEST(RunProgram, MissingProgramFailsWithText) {
  auto output = run_program(test::stand_in_dir() / "no-such-program", {"x"});
  ASSERT_FALSE(output);
  EXPECT_FALSE(output.error().empty());
}

TEST(RunProgram, ArgumentWithNulIsRefused) {
  // Passed on, it would arrive cut short at the NUL, and later arguments lost.
  auto output = run_program(echo_args(), {"before", std::string("cut\0here", 8), "after"});
  ASSERT_FALSE(output);
  EXPECT_FALSE(output.error().empty());
}

// A tool that hangs is ended at its limit, so its caller gets an answer.
TEST(RunProgram, AProgramPastItsLimitIsEndedAndNamed) {
  ToolRunOptions options;
  options.limit = std::chrono::milliseconds(1500);
  auto output = run_program(echo_args(), {"--sleep-ms=60000"}, options);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error(), "did not finish within 1.5 s");
  // Within its limit, the same program answers as before.
  options.limit = std::chrono::seconds(60);
  auto quick = run_program(echo_args(), {"--sleep-ms=10"}, options);
  ASSERT_TRUE(quick) << quick.error();
  EXPECT_EQ(quick->exit_code, 0u);
}

TEST(RunProgram, AVariableThatCannotBePassedIsRefused) {
  const std::pair<std::string, std::string> rows[] = {
      {"", "no name"}, {"A=B", "equals sign in the name"}, {"NAME", std::string("cut\0here", 8)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    ToolRunOptions options;
    options.environment = {row};
    auto output = run_program(echo_args(), {}, options);
    EXPECT_FALSE(output);
  }
}

TEST(ToolRunner, RunsByNameFromItsFolder) {
  auto runner = make_tool_runner(test::stand_in_dir());
  auto output = runner->run("echo-args", {"by name"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output, "\"by name\"\nstdin-bytes: 0\n");

  auto missing = runner->run("no-such-tool", {});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace sorvanelle::platform
