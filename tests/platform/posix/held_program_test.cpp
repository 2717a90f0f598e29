// What the held descriptor guarantees on POSIX, where a file cannot be
// locked against replacement: the open file is what is hashed and run.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/process_table.h"
#include "platform/sha256.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Right after the exec the dynamic loader still has library files open; once
// echo-args has printed its last line, only what it inherited is left.
bool wait_for_text(const fs::path& file, const std::string& text) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (read_text(file) != text) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class HeldCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(test::stand_in_dir() / "echo-args", program_path());
    auto held = hold_program(program_path());
    ASSERT_TRUE(held) << held.error();
    program_ = std::move(*held);
  }
  fs::path program_path() const { return scratch_.path() / "core"; }
  fs::path log_file() const { return scratch_.path() / "core.log"; }

  test::ScratchDir scratch_;
  std::unique_ptr<HeldProgram> program_;
};

TEST_F(HeldCopy, ReplacingThePathChangesNeitherDigestNorWhatRuns) {
  auto original = sha256_file(program_path());
  ASSERT_TRUE(original) << original.error();
  const auto original_size = fs::file_size(program_path());

  const fs::path replacement = scratch_.path() / "replacement";
  std::ofstream(replacement) << "#!/bin/sh\necho replaced\n";
  fs::permissions(replacement, fs::perms::owner_all);
  fs::rename(replacement, program_path());

  auto digest = program_->sha256();
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(*digest, *original);
  auto size = program_->size();
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(*size, original_size);

  auto output = run_held_program(*program_, {"--exit=5"}, 60s);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->standard_output, "\"--exit=5\"\nstdin-bytes: 0\n");
  EXPECT_EQ(output->exit_code, 5u);

  auto child = spawn_child(*program_, {{"--sleep-ms=60000"}, scratch_.path(), log_file()});
  ASSERT_TRUE(child) << child.error();
  // The running image is the held file, now nameless: the kernel marks it so
  // and the table keeps the mark, so it is not taken for the file at the path.
  auto image = make_system_process_table()->image_path((*child)->pid());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(*image, program_path().string() + " (deleted)");
  ASSERT_TRUE((*child)->terminate());
  ASSERT_TRUE((*child)->wait(60s));
}

TEST_F(HeldCopy, ChildGetsOnlyItsStreamsItsFolderAndItsOwnSession) {
  // Opened the careless way, as a library might: without close-on-exec.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  const fs::path folder = scratch_.path() / "work";
  fs::create_directory(folder);

  auto child = spawn_child(*program_, {{"--sleep-ms=60000"}, folder, log_file()});
  ::close(stray);
  ASSERT_TRUE(child) << child.error();
  const auto pid = static_cast<pid_t>((*child)->pid());
  const fs::path proc = "/proc/" + std::to_string(pid);
  ASSERT_TRUE(wait_for_text(log_file(), "\"--sleep-ms=60000\"\nstderr-line\nstdin-bytes: 0\n"));

  std::set<std::string> descriptors;
  for (const auto& entry : fs::directory_iterator(proc / "fd")) {
    descriptors.insert(entry.path().filename().string());
  }
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "0"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "1"), fs::canonical(log_file()));
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "2"), fs::canonical(log_file()));
  EXPECT_EQ(fs::read_symlink(proc / "cwd"), fs::canonical(folder));
  EXPECT_EQ(::getsid(pid), pid);

  ASSERT_TRUE((*child)->terminate());
  ASSERT_TRUE((*child)->wait(60s));
}

}  // namespace
}  // namespace sorvanelle::platform
