/*
 * Exercises write_file_atomic on a real scratch folder, through its successes and its failures.
 * Each test looks at two things afterwards: the bytes at the target, and in most cases the folder
 * listing, which would show a leftover temporary file.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so comparing the result with a list is only reliable for at most
// one entry, as in these tests.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class WriteFileAtomic : public ::testing::Test {
 protected:
  test::ScratchDir scratch_;
  // Built from scratch_, which therefore has to be declared first.
  fs::path target_ = scratch_.path() / "settings.json";
};

TEST_F(WriteFileAtomic, CreatesThenReplacesWithExactBytes) {
  // Longer than its replacement, so old bytes left behind the new end would show up in the second
  // comparison.
  auto written = write_file_atomic(target_, "first version, longer than the next");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_bytes(target_), "first version, longer than the next");

  // No text-mode translation: NUL, CR LF and a lone LF come back as written.
  const std::string replacement("a\0b\r\nc\n\xff", 9);
  written = write_file_atomic(target_, replacement);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_bytes(target_), replacement);
  EXPECT_EQ(entries(scratch_.path()), std::vector<fs::path>{"settings.json"});
}

TEST_F(WriteFileAtomic, WritesEmptyAndLargeContent) {
  // The large size is 3145745 bytes, 17 past a whole number of MiB, so it ends in a partial block.
  // The empty content comes second and must shrink that same file to nothing.
  const std::string contents[] = {std::string(3 * 1024 * 1024 + 17, 'x'), ""};
  for (const std::string& content : contents) {
    SCOPED_TRACE(content.size());
    auto written = write_file_atomic(target_, content);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_bytes(target_), content);
  }
}

TEST_F(WriteFileAtomic, MissingFolderFailsAndCreatesNothing) {
  const fs::path target = scratch_.path() / "missing" / "settings.json";
  auto written = write_file_atomic(target, "content");
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  // The empty listing also shows that the missing parent folder was not made on the way.
  EXPECT_TRUE(entries(scratch_.path()).empty());
}

TEST_F(WriteFileAtomic, FailedRenameLeavesTargetAndNoTemporaryFile) {
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory(target_);
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // write is tried.
  std::ofstream(target_ / "inside.txt") << "kept";
  auto written = write_file_atomic(target_, "content");
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_EQ(entries(scratch_.path()), std::vector<fs::path>{"settings.json"});
  EXPECT_EQ(read_bytes(target_ / "inside.txt"), "kept");
}

}  // namespace
}  // namespace sorvanelle::platform
