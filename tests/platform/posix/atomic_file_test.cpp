#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

// The files written hold secrets: only the owner may read them, also when an
// older, more open file is replaced.
TEST(PosixWriteFileAtomic, WrittenFileIsPrivateToTheOwner) {
  test::ScratchDir scratch;
  const fs::path target = scratch.path() / "identity.json";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

  auto written = write_file_atomic(target, "new");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace sorvanelle::platform
