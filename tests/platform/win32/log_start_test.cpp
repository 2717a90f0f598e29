#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/child_process.h"
#include "platform/read_file.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

// Another program holding the old log open (a log viewer, a tail tool) must
// not make the next start fail: the log starts afresh whatever the holder
// shares, as long as it lets either a writer or a replacement through.
TEST(ChildOutputStart, SucceedsWhileAnotherProgramHoldsTheOldLog) {
  const struct {
    const char* name;
    DWORD sharing;
  } rows[] = {
      {"read and write sharing", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read and delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE},
      {"all sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir scratch;
    const fs::path log = scratch.path() / "mihomo-current.log";
    std::ofstream(log, std::ios::binary) << "the previous run's output\n";
    HANDLE holder = CreateFileW(log.c_str(), GENERIC_READ, row.sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    auto started = start_child_output(log, "starting\n");
    EXPECT_TRUE(started) << (started ? "" : started.error());
    auto content = read_file(log);
    CloseHandle(holder);
    ASSERT_TRUE(content) << content.error();
    EXPECT_EQ(*content, "starting\n");
  }
}

}  // namespace
}  // namespace sorvanelle::platform
