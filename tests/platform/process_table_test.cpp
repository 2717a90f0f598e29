#include "platform/process_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path echo_args() {
  for (const char* name : {"echo-args.exe", "echo-args"}) {
    if (fs::is_regular_file(test::stand_in_dir() / name)) return test::stand_in_dir() / name;
  }
  return test::stand_in_dir() / "echo-args";
}

// The table's paths come from the system (under Wine "Z:\tmp\..."), not in
// the form the test named the program, so only the file names are compared;
// Windows file names ignore case.
std::string file_name_key(const std::string& path) {
  std::string name = fs::path(path).filename().string();
#ifdef _WIN32
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
  return name;
}

TEST(ProcessTable, ShowsARunningChildAndForgetsItOnceEnded) {
  const test::ScratchDir scratch;
  auto held = hold_program(echo_args());
  ASSERT_TRUE(held) << held.error();
  auto started =
      spawn_child(**held, {{"--sleep-ms=60000"}, scratch.path(), scratch.path() / "log"});
  ASSERT_TRUE(started) << started.error();
  const std::uint32_t pid = (*started)->pid();
  const std::string expected_name = file_name_key(echo_args().string());

  auto table = make_system_process_table();
  bool found = false;
  for (const ProcessEntry& entry : table->list()) {
    // Processes whose path cannot be read are left out, not listed empty.
    EXPECT_FALSE(entry.image_path.empty()) << "pid " << entry.pid;
    if (entry.pid != pid) continue;
    found = true;
    EXPECT_EQ(file_name_key(entry.image_path), expected_name) << entry.image_path;
  }
  EXPECT_TRUE(found) << "pid " << pid << " not listed";
  auto path = table->image_path(pid);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(file_name_key(*path), expected_name) << *path;

  ASSERT_TRUE((*started)->terminate());
  auto code = (*started)->wait(60s);
  ASSERT_TRUE(code) << code.error();
  // Our handle would keep the ended process's record alive on Windows.
  started->reset();
  // Windows drops the record with the last handle; Wine 8 keeps it about
  // half a second longer while it tears the process down, so this waits.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  auto gone = table->image_path(pid);
  while (gone && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
    gone = table->image_path(pid);
  }
  ASSERT_FALSE(gone) << *gone;
  EXPECT_FALSE(gone.error().empty());
}

}  // namespace
}  // namespace sorvanelle::platform
