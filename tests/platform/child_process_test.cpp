#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "platform/sha256.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A bound for waits that should end at once; a cold Wine start can be slow.
constexpr auto kPatience = 60s;

// echo-args carries ".exe" on Windows only; the test finds whichever was built.
fs::path echo_args() {
  for (const char* name : {"echo-args.exe", "echo-args"}) {
    if (fs::is_regular_file(test::stand_in_dir() / name)) return test::stand_in_dir() / name;
  }
  return test::stand_in_dir() / "echo-args";
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HoldProgram, DigestAndSizeDescribeTheHeldFile) {
  auto expected = sha256_file(echo_args());
  ASSERT_TRUE(expected) << expected.error();
  auto held = hold_program(echo_args());
  ASSERT_TRUE(held) << held.error();
  HeldProgram& program = **held;
  EXPECT_EQ(program.path(), echo_args());

  auto size = program.size();
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(*size, fs::file_size(echo_args()));
  // Asked twice: the second digest must start from the first byte again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto digest = program.sha256();
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, *expected);
  }
}

TEST(HoldProgram, MissingFileFailsWithText) {
  const test::ScratchDir scratch;
  auto held = hold_program(scratch.path() / "missing.exe");
  ASSERT_FALSE(held);
  EXPECT_FALSE(held.error().empty());
}

class HeldEchoArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    auto held = hold_program(echo_args());
    ASSERT_TRUE(held) << held.error();
    program_ = std::move(*held);
  }

  std::unique_ptr<HeldProgram> program_;
};

using RunHeldProgram = HeldEchoArgs;

TEST_F(RunHeldProgram, CapturesBothOutputsAndTheExitCode) {
  auto output = run_held_program(*program_, {"--exit=3", "two words"}, kPatience);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output, "\"--exit=3\"\n\"two words\"\nstdin-bytes: 0\n");
  EXPECT_EQ(output->standard_error, "stderr-line\n");
  EXPECT_EQ(output->exit_code, 3u);
}

TEST_F(RunHeldProgram, EndsAProgramThatOutlivesTheLimit) {
  // The program would run a minute; the call must come back after the limit.
  auto output = run_held_program(*program_, {"--sleep-ms=60000"}, 1s);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error(), "did not finish within 1 s");
}

TEST_F(RunHeldProgram, ArgumentWithNulIsRefused) {
  // Passed on, it would arrive cut short at the NUL.
  auto output = run_held_program(*program_, {std::string("cut\0here", 8)}, kPatience);
  ASSERT_FALSE(output);
  EXPECT_FALSE(output.error().empty());
}

class SpawnChild : public HeldEchoArgs {
 protected:
  ChildSpec spec(std::vector<std::string> args) const {
    return {std::move(args), scratch_.path(), log_file()};
  }
  fs::path log_file() const { return scratch_.path() / "core.log"; }

  test::ScratchDir scratch_;
};

TEST_F(SpawnChild, AppendsBothStreamsToTheOutputFile) {
  std::ofstream(log_file(), std::ios::binary) << "earlier run\n";
  auto child = spawn_child(*program_, spec({"--exit=4", "hello"}));
  ASSERT_TRUE(child) << child.error();

  auto code = (*child)->wait(kPatience);
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, 4u);
  // Where the standard error line falls depends on the C runtime's buffering
  // (msvcrt holds it until exit when it goes to a file); around it, the file
  // must hold the earlier text and then the whole standard output.
  std::string written = read_text(log_file());
  const auto error_line = written.find("stderr-line\n");
  ASSERT_NE(error_line, std::string::npos) << written;
  written.erase(error_line, std::string("stderr-line\n").size());
  EXPECT_EQ(written, "earlier run\n\"--exit=4\"\n\"hello\"\nstdin-bytes: 0\n");
  // The ended child keeps answering with its exit code.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto polled = (*child)->poll_exit();
    ASSERT_TRUE(polled) << polled.error();
    EXPECT_EQ(*polled, 4u);
  }
}

TEST_F(SpawnChild, TerminateEndsARunningChild) {
  auto started = spawn_child(*program_, spec({"--sleep-ms=60000"}));
  ASSERT_TRUE(started) << started.error();
  ChildProcess& child = **started;
  EXPECT_NE(child.pid(), 0u);

  auto running = child.poll_exit();
  ASSERT_TRUE(running) << running.error();
  EXPECT_EQ(*running, std::nullopt);
  auto early = child.wait(200ms);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "did not end within 0.2 s");

  auto terminated = child.terminate();
  ASSERT_TRUE(terminated) << terminated.error();
  auto code = child.wait(kPatience);
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, 1u);
  auto polled = child.poll_exit();
  ASSERT_TRUE(polled) << polled.error();
  EXPECT_EQ(*polled, 1u);
  // Ending an ended child is not an error.
  auto again = child.terminate();
  EXPECT_TRUE(again) << again.error();
}

TEST_F(SpawnChild, FailsWithTextWhenItCannotStart) {
  const struct {
    const char* name;
    ChildSpec spec;
  } rows[] = {
      {"output file in a missing folder",
       {{}, scratch_.path(), scratch_.path() / "missing" / "core.log"}},
      {"missing working folder", {{}, scratch_.path() / "missing", log_file()}},
      {"argument with a NUL", {{std::string("cut\0here", 8)}, scratch_.path(), log_file()}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto child = spawn_child(*program_, row.spec);
    ASSERT_FALSE(child);
    EXPECT_FALSE(child.error().empty());
  }
}

}  // namespace
}  // namespace sorvanelle::platform

namespace sorvanelle::platform {
namespace {

// A start of the log while our own reader is in the middle of reading the old
// one: the log starts afresh anyway, and the core's output follows the line.
TEST_F(SpawnChild, StartsTheOutputFreshWhileOurReaderHoldsTheOldOne) {
  std::ofstream(log_file(), std::ios::binary) << std::string(200 * 1024, 'o') << "\n";
  Result<std::unique_ptr<ChildOutput>, std::string> started = fail(std::string("never started"));
  std::string first_piece;
  auto read = read_file_pieces(log_file(), [&](std::string_view piece) {
    if (first_piece.empty()) {
      first_piece = piece;
      started = start_child_output(log_file(), "starting\n");
    }
    return true;
  });
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(first_piece.substr(0, 3), "ooo");

  auto child = spawn_child(*program_, spec({"hello"}), **started);
  ASSERT_TRUE(child) << child.error();
  auto code = (*child)->wait(kPatience);
  ASSERT_TRUE(code) << code.error();
  std::string written = read_text(log_file());
  const auto error_line = written.find("stderr-line\n");
  ASSERT_NE(error_line, std::string::npos) << written;
  written.erase(error_line, std::string("stderr-line\n").size());
  EXPECT_EQ(written, "starting\n\"hello\"\nstdin-bytes: 0\n");
}

TEST_F(SpawnChild, AnOutputFileThatCannotBeWrittenFailsBeforeAnyStart) {
  fs::create_directory(log_file());
  auto started = start_child_output(log_file(), "starting\n");
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().empty());
}

}  // namespace
}  // namespace sorvanelle::platform
