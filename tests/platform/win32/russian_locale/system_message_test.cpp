// Runs in a process whose system language is Russian (the test program is
// started with LC_ALL=ru_RU.UTF-8, which Wine takes as the Windows locale).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "base/utf8.h"
#include "platform/error_text.h"
#include "platform/read_file.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

bool is_ascii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The code-page text that error_code::message() gives is not UTF-8 here;
// ours is the system's wide text converted.
TEST(RussianSystemMessages, ErrorTextsAreTheSystemsTextInUtf8) {
  const struct {
    const char* name;
    std::error_code error;
  } rows[] = {
      {"access denied", std::error_code(ERROR_ACCESS_DENIED, std::system_category())},
      {"file not found", std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = error_text(row.error);
    EXPECT_FALSE(is_ascii(text)) << "not the Russian message: " << text;
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_FALSE(is_valid_utf8(row.error.message())) << "the legacy text is UTF-8 after all";
  }
}

TEST(RussianSystemMessages, FailedReadNamesTheCauseInUtf8) {
  test::ScratchDir scratch;
  auto read = read_file(scratch.path() / "missing.json");
  ASSERT_FALSE(read);
  EXPECT_FALSE(is_ascii(read.error())) << read.error();
  EXPECT_TRUE(is_valid_utf8(read.error())) << read.error();
}

}  // namespace
}  // namespace sorvanelle::platform
